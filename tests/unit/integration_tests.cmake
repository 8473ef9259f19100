# The shortcuts and the registry entries of an installation, made through the
# prefix's real shell and registry and read back.

add_library(integration_fixture STATIC integration_fixture.cpp)
target_link_libraries(integration_fixture PUBLIC vantorel_core)
# The clean-up deletes whole key trees (RegDeleteTree, Vista); the helpers
# are the tests' own, never part of the installer.
target_compile_options(integration_fixture PRIVATE -U_WIN32_WINNT -D_WIN32_WINNT=0x0600 -UWINVER -DWINVER=0x0600)

# Registration does not depend on the system version, only on the registry
# views: one prefix of each kind.
add_executable(registration_test registration_test.cpp)
target_link_libraries(registration_test PRIVATE integration_fixture vantorel_gtest_main)
# On 32-bit Windows the registry has one view, so the case of the 32-bit
# mirror cannot run there: it has an entry of its own in that prefix, which
# shows as skipped, and the rest passes or fails on its own.
vantorel_add_wine_test(NAME unit.registration COMMAND registration_test PREFIXES win64)
vantorel_add_wine_test(NAME unit.registration COMMAND registration_test --gtest_filter=-*32BitMirror
                       PREFIXES win32)
vantorel_add_wine_test(NAME unit.registration_mirror COMMAND registration_test --gtest_filter=*32BitMirror
                       PREFIXES win32)

# The programs-menu shortcut's place depends on the version: XP as well.
add_executable(shortcuts_test shortcuts_test.cpp)
target_link_libraries(shortcuts_test PRIVATE integration_fixture vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.shortcuts COMMAND shortcuts_test PREFIXES win64 win32 winxp)

# The installation log on disk: the run's record, merged and renamed over.
add_executable(installation_log_test installation_log_test.cpp scratch_folder.cpp)
target_link_libraries(installation_log_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.installation_log COMMAND installation_log_test PREFIXES win64)

# What shows an installation of ours in a folder, and the long form of its
# folders.
add_executable(recorded_installation_test recorded_installation_test.cpp scratch_folder.cpp)
target_link_libraries(recorded_installation_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.recorded_installation COMMAND recorded_installation_test PREFIXES win64)
