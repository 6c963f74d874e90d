# The compiler refuses an include of a layer beside or above, however it is spelt: each case is a
# file compiled with exactly the include path and flags of one layer's library, and must fail
# naming the file and the header, or (the layers' own and lower headers) compile.
#
#   cmake -DCXX=<compiler> -DWORK=<dir> -DTARGETS=<t1|t2...> -DFLAGS_<t>=<flag|flag...> -P ...
# A case whose library is not built (the core-only build has no window) is skipped.

cmake_minimum_required(VERSION 3.25)

# library | text (<NL> a new line, <BS> a backslash) | the header it must fail on, or "-"
set(cases
    "moravik_junk|#include <spacemap/FileItem.h>|spacemap/FileItem.h"
    "moravik_junk_ui|#include \"ScanStore.h\"|ScanStore.h"
    "moravik_junk_ui|#include <ScanStore.h>|ScanStore.h"
    "moravik_spacemap|#include \"spacemap/ui/ScanStore.h\"|spacemap/ui/ScanStore.h"
    "moravik_spacemap|#include <junk/JunkItem.h>|junk/JunkItem.h"
    "moravik_common|#include \"platform/FolderWalker.h\"|platform/FolderWalker.h"
    "moravik_platform|#include \"spacemap/FileItem.h\"|spacemap/FileItem.h"
    "moravik_platform_ui|#include \"junk/JunkItem.h\"|junk/JunkItem.h"
    "moravik_junk_ui|#include \"spacemap/ui/ScanStore.h\"|spacemap/ui/ScanStore.h"
    "moravik_junk_ui|#include \"app/MoravikApp.h\"|app/MoravikApp.h"
    "moravik_spacemap_ui|#include \"storage/ui/HomeStore.h\"|storage/ui/HomeStore.h"
    "moravik_storage|#include <BS><NL>\"junk/JunkItem.h\"|junk/JunkItem.h"
    "moravik_storage|#/**/include \"junk/JunkItem.h\"|junk/JunkItem.h"
    "moravik_storage|#define OTHER_LAYER <junk/JunkItem.h><NL>#include OTHER_LAYER|junk/JunkItem.h"
    "moravik_storage|#include <QtCore/../../junk/JunkItem.h>|QtCore/../../junk/JunkItem.h"
    "moravik_theme|#include \"spacemap/ui/ScanStore.h\"|spacemap/ui/ScanStore.h"
    # What each may.
    "moravik_common|#include \"common/Formatters.h\"|-"
    "moravik_spacemap|#include \"spacemap/FileScanner.h\"<NL>#include \"platform/FolderWalker.h\"|-"
    "moravik_junk|#include <junk/JunkScanner.h>|-"
    "moravik_junk_ui|#include \"junk/ui/JunkStore.h\"<NL>#include \"platform/ui/WorkQueues.h\"|-"
    "moravik_app|#include \"spacemap/ui/ScanStore.h\"<NL>#include \"storage/ui/HomeStore.h\"|-")

string(REPLACE "|" ";" built "${TARGETS}")
set(failures 0)
set(ran 0)
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 library)
    list(GET parts 1 text)
    list(GET parts 2 header)
    math(EXPR index "${index} + 1")
    if(NOT library IN_LIST built)
        continue()
    endif()
    string(REPLACE "<NL>" "\n" text "${text}")
    string(REPLACE "<BS>" "\\" text "${text}")
    set(file "${WORK}/case${index}/Probe.cpp")
    file(WRITE "${file}" "${text}\n")
    string(REPLACE "|" ";" flags "${FLAGS_${library}}")
    execute_process(COMMAND ${CXX} ${flags} -fsyntax-only "${file}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REPLACE "." "\\." header_pattern "${header}")
    if(header STREQUAL "-")
        if(NOT rc EQUAL 0)
            message(SEND_ERROR "${library} does not compile ${text}:\n${out}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(rc EQUAL 0)
        message(SEND_ERROR "${library} compiles ${text}")
        math(EXPR failures "${failures} + 1")
    elseif(NOT out MATCHES "Probe\\.cpp:[0-9]+:[0-9]+: fatal error: ${header_pattern}: No such file")
        message(SEND_ERROR "${library} refuses ${text} without naming the file and header:\n${out}")
        math(EXPR failures "${failures} + 1")
    endif()
    math(EXPR ran "${ran} + 1")
endforeach()
file(REMOVE_RECURSE "${WORK}")
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) wrong")
endif()
message(STATUS "${ran} cases as expected")
