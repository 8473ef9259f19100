# The shortcuts and the registry entries of an installation, made through the
# prefix's real shell and registry and read back.

add_library(integration_fixture STATIC integration_fixture.cpp)
target_link_libraries(integration_fixture PUBLIC vantorel_core)

# Registration does not depend on the system version, only on the registry
# views: one prefix of each kind.
add_executable(registration_test registration_test.cpp)
target_link_libraries(registration_test PRIVATE integration_fixture GTest::gtest_main)
vantorel_add_wine_test(NAME unit.registration COMMAND registration_test PREFIXES win64 win32)

# The programs-menu shortcut's place depends on the version: XP as well.
add_executable(shortcuts_test shortcuts_test.cpp)
target_link_libraries(shortcuts_test PRIVATE integration_fixture GTest::gtest_main)
vantorel_add_wine_test(NAME unit.shortcuts COMMAND shortcuts_test PREFIXES win64 win32 winxp)
