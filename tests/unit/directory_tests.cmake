# Tests of folder creation: EnsureDirectoryPath with its messages,
# CreateSharedDirectory with the Users grant, and the rules of a typed
# target folder. They work in scratch folders
# below C:\ of the prefix and remove them afterwards.
add_executable(directory_test
  directory_test.cpp
  users_grant_test.cpp
  target_folder_test.cpp
  scratch_folder.cpp
)
target_link_libraries(directory_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.directory COMMAND directory_test PREFIXES win64 win32 winxp)

# The refusal of reparse points, against Unix symbolic links that the
# wrapper plants in the prefix first.
add_executable(reparse_guard_test reparse_guard_test.cpp)
target_link_libraries(reparse_guard_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.reparse_guard HOST
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with_unix_links.sh ${VANTOREL_WINE_RUN} $<TARGET_FILE:reparse_guard_test>
  PREFIXES win64 win32 winxp)
