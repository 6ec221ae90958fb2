# The framework's files this plug-in is made against, checked before anything is built: each file
# that a copy in third_party/juce-*/ changes (named by its patch, whose first line is the sum of the
# release's file), and each file relied on without a copy (framework-relied-on.sha256). A Debian
# revision of the same release that changes one of them would otherwise be built over silently:
# the overlay would put the copy in place of the new file. Hashing them takes milliseconds.
#
# Included by CMakeLists.txt right after the framework is found, before any of it runs; the overlay
# is made from what this leaves: ORVIK_OVERLAID_MODULES, ORVIK_CHANGED_FILES and, for each changed
# file, ORVIK_COPY_OF_<file>. Also run on its own, as scripts/framework-patches.sh and the framework
# tests do:
#   cmake -DJUCE_MODULES_DIR=<modules folder> -P third_party/framework-pins.cmake
if(NOT JUCE_MODULES_DIR)
    message(FATAL_ERROR "framework-pins.cmake needs JUCE_MODULES_DIR, the framework's modules folder")
endif()

set(orvik_pins_faults)
set(orvik_pins_inputs "${CMAKE_CURRENT_LIST_DIR}/framework-relied-on.sha256")
set(ORVIK_OVERLAID_MODULES)
set(ORVIK_CHANGED_FILES)

# Whether a framework file is there and is the one pinned; a fault line otherwise.
function(orvik_pins_check file expected why)
    set(path "${JUCE_MODULES_DIR}/${file}")
    if(NOT EXISTS "${path}")
        set(fault "${file} (${why}) is not there")
    else()
        file(SHA256 "${path}" found)
        if(found STREQUAL expected)
            return()
        endif()
        set(fault "${file} (${why}) is not the file it was made against: SHA-256 ${found}")
    endif()
    set(orvik_pins_faults ${orvik_pins_faults} "${fault}" PARENT_SCOPE)
endfunction()

# A patch added or taken away configures again in a build.
if(CMAKE_SCRIPT_MODE_FILE)
    set(orvik_pins_watch)
else()
    set(orvik_pins_watch CONFIGURE_DEPENDS)
endif()
file(GLOB orvik_pins_patches ${orvik_pins_watch} "${CMAKE_CURRENT_LIST_DIR}/juce-*/*.patch")
list(SORT orvik_pins_patches)
foreach(patch ${orvik_pins_patches})
    file(RELATIVE_PATH patch_name "${CMAKE_CURRENT_LIST_DIR}/.." "${patch}")
    list(APPEND orvik_pins_inputs "${patch}")
    file(STRINGS "${patch}" pin REGEX "^framework file's SHA-256: [0-9a-f]+$" LIMIT_COUNT 1)
    string(REGEX REPLACE "^.*: " "" pin "${pin}")
    file(STRINGS "${patch}" changed REGEX "^\\+\\+\\+ b/" LIMIT_COUNT 1)
    string(REGEX REPLACE "^\\+\\+\\+ b/([^\t ]+).*$" "\\1" changed "${changed}")
    string(REGEX REPLACE "\\.patch$" "" copy "${patch}")
    if(NOT changed MATCHES "^juce_[a-z_]+/" OR NOT EXISTS "${copy}" OR NOT pin MATCHES "^[0-9a-f]+$")
        list(APPEND orvik_pins_faults "${patch_name} must start with the framework file's SHA-256 line and name \
the file it changes in its header (+++ b/<module>/<path>), and its copy must lie beside it")
        continue()
    endif()
    # Only the module's own unity file would compile the copy: a header is included by other modules
    # too, which would go on seeing the framework's, two versions of one class in one plug-in.
    if(NOT changed MATCHES "\\.cpp$")
        list(APPEND orvik_pins_faults "${patch_name} changes ${changed}, a header: the framework's other files \
would still include the framework's own. Change what uses it instead, in a .cpp file or in our own code")
        continue()
    endif()
    orvik_pins_check("${changed}" "${pin}" "changed by ${patch_name}")
    list(APPEND orvik_pins_inputs "${JUCE_MODULES_DIR}/${changed}")
    string(REGEX REPLACE "/.*$" "" module "${changed}")
    list(APPEND ORVIK_OVERLAID_MODULES ${module})
    list(APPEND ORVIK_CHANGED_FILES ${changed})
    set(ORVIK_COPY_OF_${changed} "${copy}")
endforeach()
list(REMOVE_DUPLICATES ORVIK_OVERLAID_MODULES)

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/framework-relied-on.sha256" relied_on REGEX "^[0-9a-f]+  ")
foreach(line ${relied_on})
    string(REGEX REPLACE "^([0-9a-f]+)  (.*)$" "\\1;\\2" line "${line}")
    list(GET line 0 pin)
    list(GET line 1 file)
    orvik_pins_check("${file}" "${pin}" "relied on without a copy")
    list(APPEND orvik_pins_inputs "${JUCE_MODULES_DIR}/${file}")
endforeach()

if(orvik_pins_faults)
    list(JOIN orvik_pins_faults "\n  " faults)
    # A build that found the machine's framework can take Debian 12's packages of the release instead.
    set(orvik_pins_way_out "")
    if(DEFINED ORVIK_FRAMEWORK_DIR)
        string(FIND "${JUCE_MODULES_DIR}" "${ORVIK_FRAMEWORK_DIR}/" orvik_pins_in_build)
        if(NOT orvik_pins_in_build EQUAL 0)
            set(orvik_pins_way_out "To build the plug-in now, configure again with -DORVIK_FETCH_FRAMEWORK=ON: Debian 12's "
                "packages of the release are brought into the build and used in place of this one.\n")
        endif()
    endif()
    message(FATAL_ERROR "The framework in ${JUCE_MODULES_DIR} is not the one KW-ORVIK2 is made against:\n  ${faults}\n"
        ${orvik_pins_way_out}
        "A changed file needs a look at what the plug-in does with it before the plug-in is built against it: "
        "docs/framework-release.md says how (scripts/framework-patches.sh reapply for the copies).")
endif()

# A change of a pin or of a pinned file (a package upgrade) configures again, and so stops the
# next build if it is a fault.
if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${orvik_pins_inputs})
endif()
