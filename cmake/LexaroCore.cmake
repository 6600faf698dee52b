# The core: what computes and stores (the platform layers other than widgets, the
# store, the file formats, the tools' libraries). It links Qt Core and the database
# and file libraries, never Qt Gui, Qt Widgets or Qt Print Support, so that any
# room of it can be built, tested and reused without a window.
#
# The rule is kept by the build, not by review:
# - every core library is compiled with a guard folder in front of Qt's headers that
#   holds, for each header of those three modules, a file that stops the compiler
#   with a message, so `#include <QWidget>` and `#include <QtGui/QColor>` both fail;
# - lexaro_check_core() fails the configuration when a core library links any of
#   those modules, directly or through another library.

set(LEXARO_CORE_FORBIDDEN_MODULES Gui Widgets PrintSupport)
set(LEXARO_CORE_GUARD_MESSAGE "the core links Qt Core only: no GUI or widget header here")
set(LEXARO_CORE_GUARD_DIR ${CMAKE_BINARY_DIR}/core-guard)

# Writes the guard folder once per Qt version.
function(lexaro_write_core_guard)
    set(stamp ${LEXARO_CORE_GUARD_DIR}/.qt-${Qt6_VERSION})
    if(EXISTS ${stamp})
        return()
    endif()
    file(REMOVE_RECURSE ${LEXARO_CORE_GUARD_DIR})
    set(body "#error \"${LEXARO_CORE_GUARD_MESSAGE}\"\n")
    foreach(module IN LISTS LEXARO_CORE_FORBIDDEN_MODULES)
        find_package(Qt6 REQUIRED COMPONENTS ${module})
        get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
        foreach(dir IN LISTS dirs)
            get_filename_component(name ${dir} NAME)
            if(NOT name STREQUAL "Qt${module}")
                continue()
            endif()
            file(GLOB headers RELATIVE ${dir} ${dir}/*)
            foreach(header IN LISTS headers)
                if(IS_DIRECTORY ${dir}/${header})
                    continue()
                endif()
                # <QtGui> alone names the module's folder here; without the module
                # on the include path it is not found anyway.
                if(NOT header STREQUAL "Qt${module}")
                    file(WRITE ${LEXARO_CORE_GUARD_DIR}/${header} "${body}")
                endif()
                file(WRITE ${LEXARO_CORE_GUARD_DIR}/Qt${module}/${header} "${body}")
            endforeach()
        endforeach()
    endforeach()
    file(WRITE ${stamp} "")
endfunction()
lexaro_write_core_guard()

set_property(GLOBAL PROPERTY LEXARO_CORE_TARGETS "")

# Puts the guard on a target compiled as core code.
function(lexaro_guard_core target)
    target_include_directories(${target} BEFORE PRIVATE ${LEXARO_CORE_GUARD_DIR})
endfunction()

# A static library of the core, linking Qt Core and what the caller adds.
function(lexaro_core_library name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC Qt6::Core)
    lexaro_guard_core(${name})
    set_property(GLOBAL APPEND PROPERTY LEXARO_CORE_TARGETS ${name})
endfunction()

# Collects every library a target links, through the whole chain.
function(lexaro_link_closure target out)
    set(seen "")
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET ${t})
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(aliased ${t} ALIASED_TARGET)
        if(aliased)
            list(APPEND todo ${aliased})
        endif()
        get_target_property(type ${t} TYPE)
        set(libs "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${t} LINK_LIBRARIES)
            if(direct)
                list(APPEND libs ${direct})
            endif()
        endif()
        get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
        if(iface)
            list(APPEND libs ${iface})
        endif()
        foreach(lib IN LISTS libs)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            list(APPEND todo ${lib})
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Call after every target is defined.
function(lexaro_check_core)
    get_property(core GLOBAL PROPERTY LEXARO_CORE_TARGETS)
    foreach(target IN LISTS core)
        lexaro_link_closure(${target} closure)
        foreach(module IN LISTS LEXARO_CORE_FORBIDDEN_MODULES)
            if(Qt6::${module} IN_LIST closure OR Qt::${module} IN_LIST closure)
                message(FATAL_ERROR "${target} is a core library but links Qt6::${module}")
            endif()
        endforeach()
    endforeach()
endfunction()
