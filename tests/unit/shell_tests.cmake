# Tests of the installer shell (state, path texts, page placement, version
# test) and of the mode selection page with the dialog templates.

# shell_test: one exe in all three kinds of prefix. Its version test reads
# which kind it is in from VANTOREL_PREFIX_KIND (cmake/WineTests.cmake).
add_executable(shell_test
  path_text_test.cpp
  version_test.cpp
  wnd_pos_test.cpp
  state_test.cpp
  bounded_text_test.cpp
  russian_plural_test.cpp
)
target_link_libraries(shell_test PRIVATE vantorel_core vantorel_gtest_main)

# Run by version_test.cpp under each Windows version Wine can report; it
# must lie beside shell_test.exe.
add_executable(vantorel_version_probe version_probe.cpp)
target_link_libraries(vantorel_version_probe PRIVATE vantorel_core)
add_dependencies(shell_test vantorel_version_probe)

vantorel_add_wine_test(NAME unit.shell COMMAND shell_test PREFIXES win64 win32 winxp)

# The boundary between the installer's 1251 texts and the platform.
add_executable(platform_text_test platform_text_test.cpp)
target_link_libraries(platform_text_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.platform_text COMMAND platform_text_test
                       PREFIXES win64 win32 winxp win64cp1252 winxpcp1252)

# Tests of the pages, made from the installer's own resources (dialogs and
# payload), so the resource script is part of each exe.
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/installer.rc PROPERTIES
  OBJECT_DEPENDS "${VANTOREL_PAYLOAD_109};${VANTOREL_PAYLOAD_110};${VANTOREL_PAYLOAD_SUMS};${VANTOREL_INSTALLER_RC_INPUTS}")
function(vantorel_add_page_test name)
  add_executable(${name} ${ARGN} ${CMAKE_SOURCE_DIR}/resources/installer.rc)
  add_dependencies(${name} vantorel_payload)
  target_include_directories(${name} PRIVATE ${CMAKE_BINARY_DIR}/payload ${CMAKE_SOURCE_DIR}/resources)
  target_link_libraries(${name} PRIVATE vantorel_core vantorel_gtest_main)
endfunction()

# The mode page as it opens, and the three dialog templates.
vantorel_add_page_test(mode_page_test mode_page_test.cpp dialog_template_test.cpp)
vantorel_add_wine_test(NAME unit.mode_page COMMAND mode_page_test PREFIXES win64 win32)

# The progress page with the real worker on the installer's own payload.
vantorel_add_page_test(progress_page_test progress_page_test.cpp scratch_folder.cpp)
vantorel_add_wine_test(NAME unit.progress_page COMMAND progress_page_test PREFIXES win64 win32 win64cp1252)

# The payload check's thread, which runs the installation too.
vantorel_add_page_test(payload_thread_test payload_thread_test.cpp)
vantorel_add_wine_test(NAME unit.payload_thread COMMAND payload_thread_test PREFIXES win64 win32)
