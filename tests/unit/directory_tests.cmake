# Tests of folder creation: EnsureDirectoryPath with its messages,
# CreateSharedDirectory with the Users grant, the rules of a typed target
# folder, and the workpath file. They work in scratch folders below C:\ of
# the prefix and remove them afterwards; under code page 1252 as well, where
# a Cyrillic name or message is right only if it crossed to the system in
# 1251. A network share and a drive letter are mapped onto folders of the
# prefix for the cases of a share's folder and a volume's root.
add_executable(directory_test
  directory_test.cpp
  users_grant_test.cpp
  target_folder_test.cpp
  workpath_file_test.cpp
  scratch_folder.cpp
)
target_link_libraries(directory_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.directory HOST
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with_mapped_folders.sh ${VANTOREL_WINE_RUN} $<TARGET_FILE:directory_test>
  PREFIXES win64 win32 winxp win64cp1252 winxpcp1252)

# The refusal of reparse points, against Unix symbolic links that the
# wrapper plants in the prefix first.
add_executable(reparse_guard_test reparse_guard_test.cpp)
target_link_libraries(reparse_guard_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.reparse_guard HOST
  COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with_unix_links.sh ${VANTOREL_WINE_RUN} $<TARGET_FILE:reparse_guard_test>
  PREFIXES win64 win32 winxp)
