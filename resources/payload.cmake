# Packs the installer's payload: resource 109 (program files) and resource
# 110 (work data), from the roots chosen in resources/payload_vars.cmake
# (which says why this runs on every build).
#
#   VANTOREL_PAYLOAD_109, VANTOREL_PAYLOAD_110   the two containers
#   VANTOREL_PAYLOAD_SUMS                        their checksums (resource 111)
#   vantorel_payload                             the target that makes them
#   VANTOREL_INSTALLER_RC_INPUTS                 what resources/installer.rc reads
#                                                besides the containers

set(VANTOREL_PAYLOAD_109 ${VANTOREL_PAYLOAD_DIR}/payload109.bin)
set(VANTOREL_PAYLOAD_110 ${VANTOREL_PAYLOAD_DIR}/payload110.bin)
set(VANTOREL_PAYLOAD_SUMS ${VANTOREL_PAYLOAD_DIR}/payloadsums.bin)

# A maker's folder is packed where it lies, with the project's uninstaller
# taken from where it was built when the folder has none.
set(_vantorel_added_files)
if(VANTOREL_APP_DIR)
  set(_vantorel_app_root "${VANTOREL_APP_DIR}")
  set(_vantorel_staging)
  if(VANTOREL_ADD_UNINSTALLER)
    set(_vantorel_added_files --add-app $<TARGET_FILE:vantorel_uninstaller>)
  endif()
else()
  # Staged afresh each time, so that a file taken out of demo/files does not
  # live on in the payload.
  set(_vantorel_app_root ${VANTOREL_PAYLOAD_DIR}/app)
  set(_vantorel_staging
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_vantorel_app_root}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${VANTOREL_DEMO_APP_FILES} ${_vantorel_app_root}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorel_app> ${_vantorel_app_root}/Vantorel.exe
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vantorel_uninstaller> ${_vantorel_app_root}/Uninstall.exe)
endif()

add_custom_target(vantorel_payload
  ${_vantorel_staging}
  COMMAND ${VPACK} pack --app ${_vantorel_app_root} --work ${VANTOREL_WORK_ROOT} ${_vantorel_added_files}
          --out-app ${VANTOREL_PAYLOAD_109} --out-work ${VANTOREL_PAYLOAD_110}
          --out-sums ${VANTOREL_PAYLOAD_SUMS}
  BYPRODUCTS ${VANTOREL_PAYLOAD_109} ${VANTOREL_PAYLOAD_110} ${VANTOREL_PAYLOAD_SUMS}
  COMMENT "Packing the payload (resources 109 and 110)"
  VERBATIM)
if(NOT VANTOREL_APP_DIR)
  add_dependencies(vantorel_payload vantorel_app vantorel_uninstaller)
elseif(VANTOREL_ADD_UNINSTALLER)
  add_dependencies(vantorel_payload vantorel_uninstaller)
endif()

# windres reads these files itself, and CMake sees only a resource script's
# #includes: every program compiled from installer.rc declares them, so
# that a changed icon or manifest rebuilds its resources.
set(VANTOREL_INSTALLER_RC_INPUTS
  ${VANTOREL_SOURCE_ROOT}/resources/manifest.xml
  ${VANTOREL_SOURCE_ROOT}/resources/vantorel.ico)
