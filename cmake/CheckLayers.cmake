# What the compiler cannot see of the layer rule, checked on every build.
#
#   cmake -DSOURCE_DIR=<src> -DQTCORE_DIR=<QtCore headers> [-DSTAMP=<file>] -P CheckLayers.cmake
#
# Each layer folder is a library that sees only its own headers and those of what it links
# (cmake/Layers.cmake), so an include of a layer beside or above fails to compile. The compiler
# cannot tell these apart, so this script does, for every .h, .hpp, .inc and .cpp under src/:
# - a core file (common, platform, each subsystem's own folder) includes no Qt module but QtCore,
#   however the path is spelt (<QtGui/QColor>, <QtCore/../QtGui/QColor>, <qt6/QtGui/QColor>),
#   and no desktop library (gtk, gdk, dbus, wayland, X11, xcb, GIO's D-Bus), and calls no
#   session bus through GIO; an include it cannot read (through a macro) is refused;
# - no file reaches another folder by a path relative to itself ("ui/ScanStore.h",
#   "../junk/JunkItem.h"), which the compiler finds beside the file whatever the include path;
# - every file is in a folder of some layer.
# Comments are dropped and continued lines joined first, as the preprocessor does.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT QTCORE_DIR)
    message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and QTCORE_DIR")
endif()

set(subsystems spacemap storage junk)

# The layer of a path relative to SOURCE_DIR, as "<group>" where group is common, platform,
# platform/ui, <subsystem>, <subsystem>/ui or app; "" for a folder that belongs to no layer.
function(layer_of relative out)
    string(REGEX MATCH "^[^/]+" top "${relative}")
    set(layer "")
    if(top STREQUAL "common" OR top STREQUAL "app")
        set(layer ${top})
    elseif(top STREQUAL "platform" OR top IN_LIST subsystems)
        if(relative MATCHES "^${top}/ui/")
            set(layer ${top}/ui)
        else()
            set(layer ${top})
        endif()
    endif()
    set(${out} "${layer}" PARENT_SCOPE)
endfunction()

function(is_core layer out)
    if(layer STREQUAL "app" OR layer MATCHES "/ui$")
        set(${out} FALSE PARENT_SCOPE)
    else()
        set(${out} TRUE PARENT_SCOPE)
    endif()
endfunction()

# The text as the preprocessor reads it: continued lines joined, comments gone (a string that
# holds "//" or "/*" loses the rest of its line, which is no directive).
function(preprocessed path out)
    file(READ "${path}" text)
    string(REPLACE "\\\n" "" text "${text}")
    set(plain "")
    while(TRUE)
        string(FIND "${text}" "/*" open)
        if(open EQUAL -1)
            break()
        endif()
        string(SUBSTRING "${text}" 0 ${open} before)
        string(APPEND plain "${before} ")
        math(EXPR rest "${open} + 2")
        string(SUBSTRING "${text}" ${rest} -1 text)
        string(FIND "${text}" "*/" close)
        if(close EQUAL -1)
            set(text "")
            break()
        endif()
        math(EXPR rest "${close} + 2")
        string(SUBSTRING "${text}" ${rest} -1 text)
    endwhile()
    string(APPEND plain "${text}")
    string(REGEX REPLACE "//[^\n]*" "" plain "${plain}")
    set(${out} "${plain}" PARENT_SCOPE)
endfunction()

# "a/b/../c" as "a/c".
function(collapsed path out)
    string(REPLACE "/" ";" parts "${path}")
    set(kept "")
    foreach(part IN LISTS parts)
        if(part STREQUAL ".." AND kept)
            list(POP_BACK kept)
        elseif(NOT part STREQUAL "." AND NOT part STREQUAL "")
            list(APPEND kept "${part}")
        endif()
    endforeach()
    list(JOIN kept "/" joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

# Where Qt's other modules keep their headers: QTCORE_DIR's parent.
get_filename_component(qt_root "${QTCORE_DIR}" DIRECTORY)

# The Qt module a core include names other than QtCore, or "".
function(other_qt_module header out)
    set(module "")
    string(REPLACE "/" ";" parts "${header}")
    foreach(part IN LISTS parts)
        if(part MATCHES "^Qt[A-Za-z0-9]+$" AND IS_DIRECTORY "${qt_root}/${part}"
           AND NOT part STREQUAL "QtCore")
            set(module ${part})
            break()
        endif()
    endforeach()
    if(NOT module AND header MATCHES "^Q[A-Za-z0-9_]+$|^q[a-z0-9_]+\\.h$"
       AND NOT EXISTS "${QTCORE_DIR}/${header}")
        file(GLOB elsewhere "${qt_root}/Qt*/${header}")
        if(elsewhere)
            list(GET elsewhere 0 first)
            get_filename_component(first "${first}" DIRECTORY)
            get_filename_component(module "${first}" NAME)
        endif()
    endif()
    set(${out} "${module}" PARENT_SCOPE)
endfunction()

set(faults "")
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.hpp"
     "${SOURCE_DIR}/*.inc" "${SOURCE_DIR}/*.cpp")
list(SORT files)
foreach(file IN LISTS files)
    layer_of("${file}" layer)
    if(layer STREQUAL "")
        list(APPEND faults "src/${file}: in a folder that belongs to no layer")
        continue()
    endif()
    is_core("${layer}" core)
    get_filename_component(dir "${SOURCE_DIR}/${file}" DIRECTORY)
    preprocessed("${SOURCE_DIR}/${file}" text)

    if(core AND text MATCHES "(g_bus_[a-z_]+|g_dbus_[a-z_]+|GDBus[A-Za-z]*|G_BUS_TYPE_[A-Z]+)")
        list(APPEND faults "src/${file}: the core calls the session bus (${CMAKE_MATCH_1})")
    endif()

    string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*(include_next|include|import)[^\n]*" directives
           "${text}")
    foreach(line IN LISTS directives)
        string(STRIP "${line}" line)
        string(REGEX REPLACE "^#[ \t]*(include_next|include|import)[ \t]*" "" argument "${line}")
        if(NOT argument MATCHES "^([<\"])([^>\"]+)[>\"]")
            if(core)
                list(APPEND faults
                     "src/${file}: the core includes through a macro (${line}), which no check reads")
            endif()
            continue()
        endif()
        set(quoted FALSE)
        if(CMAKE_MATCH_1 STREQUAL "\"")
            set(quoted TRUE)
        endif()
        set(header "${CMAKE_MATCH_2}")

        if(core)
            collapsed("${header}" plain)
            other_qt_module("${plain}" module)
            if(module)
                list(APPEND faults "src/${file}: the core includes <${header}> from ${module}")
                continue()
            endif()
            if(plain MATCHES "(^|/)(gtk|gdk|dbus|wayland|X11|xcb)[-/.]|(^|/)gio/gdbus")
                list(APPEND faults "src/${file}: the core includes the desktop's <${header}>")
                continue()
            endif()
        endif()

        # Beside the file, the compiler finds what no include path offers.
        if(quoted AND header MATCHES "/" AND EXISTS "${dir}/${header}")
            list(APPEND faults
                 "src/${file}: includes \"${header}\" by a path relative to itself, into another folder")
        endif()
    endforeach()
endforeach()

if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Includes that break the layers:\n  ${text}\n"
                        "(see docs/architecture.md, \"Layers and folders\")")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
