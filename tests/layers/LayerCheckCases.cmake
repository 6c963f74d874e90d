# Each case: a file, the line added to it, and whether the check must refuse the tree. Every tree
# starts as the same small, correct one: a header in each layer, each including what it may.

set(base_files
    "common/Formatters.h|#include <QString>"
    "platform/FolderWalker.h|#include \"common/Formatters.h\""
    "platform/ui/WorkQueues.h|#include \"platform/FolderWalker.h\""
    "spacemap/FileItem.h|#include \"platform/FolderWalker.h\""
    "spacemap/ui/ScanStore.h|#include \"spacemap/FileItem.h\"\n#include \"platform/ui/WorkQueues.h\"\n#include <QQmlEngine>"
    "junk/JunkItem.h|#include \"common/Formatters.h\""
    "junk/ui/JunkStore.h|#include \"junk/JunkItem.h\""
    "storage/HomeFigures.h|#include <gio/gio.h>"
    "app/MoravikApp.h|#include \"spacemap/ui/ScanStore.h\"\n#include \"junk/ui/JunkStore.h\"\n#include <QQuickWindow>")

# file | added line | refused?
set(cases
    "spacemap/FileItem.cpp|#include \"spacemap/ui/ScanStore.h\"|yes"
    "spacemap/FileItem.cpp|#include \"ui/ScanStore.h\"|yes"
    "spacemap/FileItem.cpp|#include \"../junk/JunkItem.h\"|yes"
    "spacemap/FileItem.cpp|#include <QtQuick/QQuickItem>|yes"
    "spacemap/FileItem.cpp|#include <QQuickItem>|yes"
    "common/Formatters.cpp|#  include <QColor>|yes"
    "platform/FolderWalker.cpp|#include <QtDBus/QDBusConnection>|yes"
    "platform/FolderWalker.cpp|#include <wayland-client.h>|yes"
    "platform/FolderWalker.cpp|#include \"spacemap/FileItem.h\"|yes"
    "common/Formatters.cpp|#include \"platform/FolderWalker.h\"|yes"
    "storage/HomeFigures.cpp|#include \"junk/JunkItem.h\"|yes"
    "junk/ui/JunkStore.cpp|#include \"spacemap/ui/ScanStore.h\"|yes"
    "junk/ui/JunkStore.cpp|#include \"app/MoravikApp.h\"|yes"
    "platform/ui/WorkQueues.cpp|#include \"junk/JunkItem.h\"|yes"
    "extras/Helper.cpp|#include <QString>|yes"
    "spacemap/FileItem.cpp|#include <QtCore/QString>|no"
    "spacemap/FileItem.cpp|#include <QStringList>|no"
    "spacemap/FileItem.cpp|#include \"FileItem.h\"|no"
    "spacemap/FileItem.cpp|// #include \"spacemap/ui/ScanStore.h\"|no"
    "spacemap/FileItem.cpp|#include \"moc_generated.cpp\"|no"
    "junk/ui/JunkStore.cpp|#include \"platform/ui/WorkQueues.h\"|no"
    "app/Main.cpp|#include \"storage/HomeFigures.h\"|no")

function(write_tree root)
    file(REMOVE_RECURSE "${root}")
    foreach(entry IN LISTS base_files)
        string(REPLACE "|" ";" parts "${entry}")
        list(GET parts 0 path)
        list(GET parts 1 text)
        string(REPLACE "\\n" "\n" text "${text}")
        file(WRITE "${root}/${path}" "#pragma once\n${text}\n")
    endforeach()
endfunction()

function(run_check root result)
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DQTCORE_DIR=${QTCORE_DIR}
                            -P ${CHECK}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result} ${rc} PARENT_SCOPE)
    set(${result}_text "${out}" PARENT_SCOPE)
endfunction()

set(failures 0)
write_tree("${WORK}/base")
run_check("${WORK}/base" rc)
if(NOT rc EQUAL 0)
    message(SEND_ERROR "the correct tree is refused:\n${rc_text}")
    math(EXPR failures "${failures} + 1")
endif()

set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 path)
    list(GET parts 1 line)
    list(GET parts 2 refused)
    set(root "${WORK}/case${index}")
    write_tree("${root}")
    file(APPEND "${root}/${path}" "${line}\n")
    run_check("${root}" rc)
    if(refused STREQUAL "yes" AND rc EQUAL 0)
        message(SEND_ERROR "not refused: ${path} with ${line}")
        math(EXPR failures "${failures} + 1")
    elseif(refused STREQUAL "yes" AND NOT rc_text MATCHES "src/${path}")
        message(SEND_ERROR "refused without naming ${path}:\n${rc_text}")
        math(EXPR failures "${failures} + 1")
    elseif(refused STREQUAL "no" AND NOT rc EQUAL 0)
        message(SEND_ERROR "refused: ${path} with ${line}:\n${rc_text}")
        math(EXPR failures "${failures} + 1")
    endif()
    math(EXPR index "${index} + 1")
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) wrong")
endif()
message(STATUS "${index} cases and the correct tree as expected")
