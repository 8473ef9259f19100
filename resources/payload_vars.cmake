# The payload's roots, and the one piece of the payload that the demo
# programs need before they are defined: the list of files an installation
# writes, which Uninstall.exe embeds. Included by the cross build before
# demo/; resources/payload.cmake packs the containers afterwards.
#
#   VANTOREL_FILELIST          the list (A/W lines, see tools/packer/manifest.h)
#   vantorel_filelist          the target that makes it
#   VANTOREL_ADD_UNINSTALLER   the project's Uninstall.exe joins a maker's folder
#
# The packer runs on every build instead of tracking the roots' files: a
# maker's folder may hold names that make cannot express as dependencies,
# and a file taken out of a folder leaves nothing to compare times with.
# vpack replaces an output only when its bytes change, so an unchanged
# payload rebuilds nothing after it.

# A maker's folders are checked now, so that a build that could only make an
# installer that fails on the user's machine never starts: the settings
# here, then the whole tree by the packer (vpack check), every problem at
# once.
function(_vantorel_require_folder setting)
  if(NOT IS_DIRECTORY "${${setting}}")
    message(FATAL_ERROR "${setting}: ${${setting}} is not a folder")
  endif()
endfunction()

# The entry of the folder's root with this name in any letter case (Windows
# takes them for one), or empty.
function(_vantorel_root_entry folder name out)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
  string(TOLOWER "${name}" wanted)
  set(${out} "" PARENT_SCOPE)
  foreach(entry IN LISTS entries)
    string(TOLOWER "${entry}" folded)
    if(folded STREQUAL wanted)
      set(${out} "${entry}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

set(VANTOREL_ADD_UNINSTALLER OFF)
set(_vantorel_setting_problems "")
if(VANTOREL_APP_DIR)
  _vantorel_require_folder(VANTOREL_APP_DIR)
  _vantorel_root_entry("${VANTOREL_APP_DIR}" Vantorel.exe _vantorel_app_exe)
  if(NOT _vantorel_app_exe OR IS_DIRECTORY "${VANTOREL_APP_DIR}/${_vantorel_app_exe}")
    string(APPEND _vantorel_setting_problems
           "VANTOREL_APP_DIR: ${VANTOREL_APP_DIR} has no Vantorel.exe at its root; the installer starts that "
           "name, and the shortcuts and the uninstall entry point at it\n")
  endif()
  # A folder of that name is no uninstaller: the packer refuses it.
  _vantorel_root_entry("${VANTOREL_APP_DIR}" Uninstall.exe _vantorel_own_uninstaller)
  if(_vantorel_own_uninstaller AND NOT IS_DIRECTORY "${VANTOREL_APP_DIR}/${_vantorel_own_uninstaller}")
    message(NOTICE "Uninstall.exe: the maker's own, from ${VANTOREL_APP_DIR}")
  elseif(NOT _vantorel_own_uninstaller)
    set(VANTOREL_ADD_UNINSTALLER ON)
    message(NOTICE "Uninstall.exe: ${VANTOREL_APP_DIR} has none; the build adds the project's "
                   "uninstaller, made with that folder's list of files")
  endif()
  # A file added to or taken from the folder's root changes the folder's
  # time, and with it the choice above.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VANTOREL_APP_DIR}")
endif()
if(VANTOREL_WORK_DIR)
  _vantorel_require_folder(VANTOREL_WORK_DIR)
endif()

get_filename_component(VANTOREL_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(VANTOREL_PAYLOAD_DIR ${CMAKE_BINARY_DIR}/payload)
# vpack writes its outputs here but makes no folders; with both roots given
# nothing else would create it.
file(MAKE_DIRECTORY ${VANTOREL_PAYLOAD_DIR})
set(VANTOREL_DEMO_APP_FILES ${VANTOREL_SOURCE_ROOT}/demo/files/app)

# Work data (resource 110): a maker's folder as it is; for a maker's
# application without one, none (an empty folder of the build's own, kept
# empty); for the demo application, the demo's serviceinfo made from the two
# host settings (rewritten only when the text changes). The demo's hosts
# never go into a maker's installer unasked.
if(VANTOREL_WORK_DIR)
  set(VANTOREL_WORK_ROOT "${VANTOREL_WORK_DIR}")
elseif(VANTOREL_APP_DIR)
  set(VANTOREL_WORK_ROOT ${VANTOREL_PAYLOAD_DIR}/no-work)
  file(REMOVE_RECURSE ${VANTOREL_WORK_ROOT})
  file(MAKE_DIRECTORY ${VANTOREL_WORK_ROOT})
  message(NOTICE "Work data: none; VANTOREL_WORK_DIR is not set, so the installer carries no work data")
else()
  set(VANTOREL_WORK_ROOT ${VANTOREL_PAYLOAD_DIR}/work)
  file(CONFIGURE OUTPUT ${VANTOREL_WORK_ROOT}/workdir/serviceinfo
       CONTENT "serviceinfo = @VANTOREL_UPDATE_HOST@\nsitesinfo = @VANTOREL_SITE_HOST@:80\n"
       @ONLY NEWLINE_STYLE CRLF)
endif()

# Program files (resource 109): a maker's folder as it is, or the demo's
# static files, to which the build adds the two programs it compiles. The
# list is made from the static files and the two names, not from the staged
# folder, because Uninstall.exe itself is made from the list.
if(VANTOREL_APP_DIR)
  set(_vantorel_listed_app_root "${VANTOREL_APP_DIR}")
  set(_vantorel_added_programs)
  if(VANTOREL_ADD_UNINSTALLER)
    set(_vantorel_added_programs --add-app Uninstall.exe)
  endif()
else()
  set(_vantorel_listed_app_root ${VANTOREL_DEMO_APP_FILES})
  set(_vantorel_added_programs --add-app Vantorel.exe --add-app Uninstall.exe)
endif()

# The check: what the list of files and the packing will read, as they will
# read it. vpack prints every problem itself, one line each.
if(VANTOREL_APP_DIR OR VANTOREL_WORK_DIR)
  if(NOT EXISTS "${VPACK}")
    message(FATAL_ERROR "VPACK: ${VPACK} does not exist; the packer checks a maker's folders when the build "
                        "is configured, so build it first (scripts/build.sh and scripts/make-installer.sh do)")
  endif()
  execute_process(COMMAND ${VPACK} check --app ${_vantorel_listed_app_root} --work ${VANTOREL_WORK_ROOT}
                          ${_vantorel_added_programs}
                  RESULT_VARIABLE _vantorel_checked)
  if(NOT _vantorel_checked EQUAL 0)
    string(APPEND _vantorel_setting_problems
           "The packer refused the folders: every problem is on a line of its own above\n")
  endif()
endif()
if(_vantorel_setting_problems)
  message(FATAL_ERROR "${_vantorel_setting_problems}")
endif()

set(VANTOREL_FILELIST ${VANTOREL_PAYLOAD_DIR}/filelist.txt)
add_custom_target(vantorel_filelist
  COMMAND ${VPACK} manifest --app ${_vantorel_listed_app_root} --work ${VANTOREL_WORK_ROOT}
          ${_vantorel_added_programs} --out ${VANTOREL_FILELIST}
  BYPRODUCTS ${VANTOREL_FILELIST}
  COMMENT "Listing the files an installation writes"
  VERBATIM)
