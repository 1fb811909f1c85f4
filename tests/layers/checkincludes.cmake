# The include rule of the engine, run as a test:
#   cmake -DSOURCE_DIR=<tree> "-DFLOORS=platform;core;...;gui|particle" -P checkincludes.cmake
#
# FLOORS lists the engine folders by floor, lowest first ("|" joins the folders
# of one floor). A source in engine/src/<folder> may include headers of its own
# folder and of folders on lower floors only: never a folder on its own floor
# or above, never the editor or wxWidgets, never a path that climbs out with
# "..". Every folder of engine/src must have a floor. Each breach is printed
# with its file and line, and the script fails if there is one.

if(NOT SOURCE_DIR OR NOT FLOORS)
    message(FATAL_ERROR "checkincludes: SOURCE_DIR and FLOORS are required")
endif()

set(floor 0)
foreach(entry IN LISTS FLOORS)
    string(REPLACE "|" ";" folders "${entry}")
    foreach(folder IN LISTS folders)
        set(FLOOR_${folder} ${floor})
    endforeach()
    math(EXPR floor "${floor} + 1")
endforeach()

set(root "${SOURCE_DIR}/engine/src")
set(breaches 0)

file(GLOB folders RELATIVE "${root}" "${root}/*")
foreach(folder IN LISTS folders)
    if(IS_DIRECTORY "${root}/${folder}" AND NOT DEFINED FLOOR_${folder})
        message("engine/src/${folder}: folder has no floor in the engine's floor list")
        math(EXPR breaches "${breaches} + 1")
    endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${root}" "${root}/*.h" "${root}/*.cpp")
list(SORT sources)
foreach(source IN LISTS sources)
    string(REGEX REPLACE "/.*" "" own "${source}")
    if(NOT DEFINED FLOOR_${own})
        continue() # reported above
    endif()
    file(STRINGS "${root}/${source}" lines)
    set(number 0)
    foreach(line IN LISTS lines)
        math(EXPR number "${number} + 1")
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)")
            continue()
        endif()
        set(path "${CMAKE_MATCH_2}")
        set(target "")
        if(path MATCHES "^([a-z0-9_]+)/")
            set(target "${CMAKE_MATCH_1}")
        endif()
        set(reason "")
        if(path MATCHES "^wx/" OR path MATCHES "^editor/")
            set(reason "the engine never includes the editor or wxWidgets")
        elseif(path MATCHES "(^|/)\\.\\./")
            set(reason "paths that climb out of a folder hide what they include")
        elseif(target AND DEFINED FLOOR_${target})
            if(NOT target STREQUAL own AND NOT FLOOR_${target} LESS FLOOR_${own})
                set(reason "${own} (floor ${FLOOR_${own}}) may not include ${target} (floor ${FLOOR_${target}})")
            endif()
        endif()
        if(reason)
            message("engine/src/${source}:${number}: upward include \"${path}\": ${reason}")
            math(EXPR breaches "${breaches} + 1")
        endif()
    endforeach()
endforeach()

if(breaches GREATER 0)
    message(FATAL_ERROR "${breaches} include(s) break the engine's layers")
endif()
list(LENGTH sources count)
message(STATUS "include rule holds for ${count} engine sources")
