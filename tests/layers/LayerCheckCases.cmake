# The text check (cmake/CheckLayers.cmake): what the compiler cannot refuse. Each case: a file,
# the text added to it (<NL> a new line, <BS> a backslash, <SC> a semicolon), and whether the
# check must refuse the tree. Every tree starts as the same small, correct one: a header in each
# layer, each including what it may. Includes of a layer beside or above are the compiler's
# (LayerCompileCases.cmake).

set(base_files
    "common/Formatters.h|#include <QString>"
    "platform/FolderWalker.h|#include \"common/Formatters.h\""
    "platform/ui/WorkQueues.h|#include \"platform/FolderWalker.h\""
    "spacemap/FileItem.h|#include \"platform/FolderWalker.h\""
    "spacemap/ui/ScanStore.h|#include \"spacemap/FileItem.h\"\n#include \"platform/ui/WorkQueues.h\"\n#include <QQmlEngine>"
    "junk/JunkItem.h|#include \"common/Formatters.h\""
    "junk/JunkScanner.cpp|#include \"junk/JunkItem.h\""
    "junk/ui/JunkStore.h|#include \"junk/JunkItem.h\""
    "storage/HomeFigures.h|#include <gio/gio.h>"
    "app/MoravikApp.h|#include \"spacemap/ui/ScanStore.h\"\n#include \"junk/ui/JunkStore.h\"\n#include <QQuickWindow>")

# file | added text | refused?
set(cases
    # Qt modules beyond QtCore in the core, however spelt.
    "spacemap/FileItem.cpp|#include <QtQuick/QQuickItem>|yes"
    "spacemap/FileItem.cpp|#include <QQuickItem>|yes"
    "common/Formatters.cpp|#  include <QColor>|yes"
    "platform/FolderWalker.cpp|#include <QtDBus/QDBusConnection>|yes"
    "junk/JunkScanner.cpp|#include <QtCore/../QtGui/QColor>|yes"
    "junk/JunkScanner.cpp|#include <qt6/QtGui/QColor>|yes"
    "junk/JunkScanner.cpp|#include <BS><NL><QtGui/QColor>|yes"
    "junk/JunkScanner.cpp|#/**/include <QtGui/QColor>|yes"
    "junk/JunkScanner.cpp|#define COLOR_HEADER <QtGui/QColor><NL>#include COLOR_HEADER|yes"
    "junk/JunkScanner.cpp|#include_next <QtGui/QColor>|yes"
    # Files the compiler only reads when included.
    "junk/JunkRules.inc|#include <QtGui/QColor>|yes"
    "junk/JunkRules.hpp|#include <QtGui/QColor>|yes"
    # The desktop in the core: its libraries, and the session bus through GIO.
    "platform/FolderWalker.cpp|#include <wayland-client.h>|yes"
    "platform/FolderWalker.cpp|#include <gtk/gtk.h>|yes"
    "platform/FolderWalker.cpp|#include <X11/Xlib.h>|yes"
    "platform/FolderWalker.cpp|#include <gio/gdbusconnection.h>|yes"
    "storage/HomeFigures.cpp|auto *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)<SC>|yes"
    # Another folder reached beside the file, where no include path is needed.
    "spacemap/FileItem.cpp|#include \"ui/ScanStore.h\"|yes"
    "spacemap/FileItem.cpp|#include \"../junk/JunkItem.h\"|yes"
    "junk/ui/JunkStore.cpp|#include \"../../spacemap/ui/ScanStore.h\"|yes"
    "extras/Helper.cpp|#include <QString>|yes"
    # What the layers may.
    "spacemap/FileItem.cpp|#include <QtCore/QString>|no"
    "spacemap/FileItem.cpp|#include <QStringList>|no"
    "spacemap/FileItem.cpp|#include \"FileItem.h\"|no"
    "spacemap/FileItem.cpp|// #include <QtGui/QColor>|no"
    "spacemap/FileItem.cpp|/* #include <QtGui/QColor><NL>g_bus_get_sync */|no"
    "spacemap/FileItem.cpp|const char *where = \"qrc://Moravik\"<SC> // not /* a comment|no"
    "spacemap/FileItem.cpp|#include \"moc_generated.cpp\"|no"
    "storage/HomeFigures.cpp|#include <gio/gio.h>|no"
    "junk/ui/JunkStore.cpp|#include <QtGui/QColor>|no"
    "junk/ui/JunkStore.cpp|auto *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)<SC>|no"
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
    string(REPLACE "<NL>" "\n" text "${line}")
    string(REPLACE "<BS>" "\\" text "${text}")
    string(ASCII 59 semicolon)
    string(REPLACE "<SC>" "${semicolon}" text "${text}")
    file(APPEND "${root}/${path}" "${text}\n")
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
