# Unit tests of ExtractContainer: the extraction runs on a worker thread and
# drives a real dialog on the test's thread, as in the installer.

add_executable(extract_test
  extract_harness.cpp
  extract_copy_tests.cpp
  extract_pause_cancel_tests.cpp
  extract_failure_tests.cpp
  extract_disk_full_tests.cpp
  extract_keep_tests.cpp
  extract_dialog.rc)
target_include_directories(extract_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(extract_test PRIVATE vantorel_core vantorel_gtest_main comctl32)

# The second prefix of each kind: the longest unit test runs beside the
# first prefix's chain (cmake/WineTests.cmake).
vantorel_add_wine_test(NAME unit.extract COMMAND extract_test --gtest_filter=-ExtractDiskFullTest.*
                       PREFIXES win64b win32b ENVIRONMENT VANTOREL_READONLY_FOLDER=C:\\vantorel-readonly)
# Under code page 1252 the scratch folder's Cyrillic name and the payload's
# reach the disk as the letters meant only through the 1251 boundary. The
# read-only case has no fixture there, so it would only show as skipped.
vantorel_add_wine_test(NAME unit.extract COMMAND extract_test
                       --gtest_filter=-ExtractDiskFullTest.*:ExtractTest.ReadOnlyFileAtPathEndsRun
                       PREFIXES win64cp1252)

# The read-only case needs a file that root cannot write either: made
# immutable from the Linux side around the test (extract_readonly.sh).
foreach(prefix win64b win32b)
  set(readonly_dir ${VANTOREL_PREFIX_ROOT}/${prefix}/drive_c/vantorel-readonly)
  add_test(NAME unit.extract_readonly.make.${prefix}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/extract_readonly.sh make ${readonly_dir})
  add_test(NAME unit.extract_readonly.remove.${prefix}
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/extract_readonly.sh remove ${readonly_dir})
  set_tests_properties(unit.extract_readonly.make.${prefix} PROPERTIES
    FIXTURES_SETUP extract_readonly_${prefix}
    FIXTURES_REQUIRED wine_prefix_${prefix}
    RESOURCE_LOCK wine_prefix_${prefix}
    LABELS wine)
  set_tests_properties(unit.extract_readonly.remove.${prefix} PROPERTIES
    FIXTURES_CLEANUP extract_readonly_${prefix}
    RESOURCE_LOCK wine_prefix_${prefix}
    LABELS wine)
  set_property(TEST unit.extract.${prefix} APPEND PROPERTY FIXTURES_REQUIRED extract_readonly_${prefix})
endforeach()

# The disk-full tests need drive T: as a small tmpfs, mounted around them
# (as root; otherwise they skip).
set(extract_tmpfs_dir ${CMAKE_BINARY_DIR}/tmpfs/extract_t)
set(extract_tmpfs_script ${CMAKE_CURRENT_SOURCE_DIR}/extract_tmpfs.sh)
vantorel_add_wine_test(NAME unit.extract_disk_full COMMAND extract_test --gtest_filter=ExtractDiskFullTest.*
                       PREFIXES win64)
add_test(NAME unit.extract_tmpfs.mount
         COMMAND bash ${extract_tmpfs_script} mount ${extract_tmpfs_dir} ${VANTOREL_PREFIX_ROOT}/win64)
add_test(NAME unit.extract_tmpfs.unmount
         COMMAND bash ${extract_tmpfs_script} unmount ${extract_tmpfs_dir} ${VANTOREL_PREFIX_ROOT}/win64)
set_tests_properties(unit.extract_tmpfs.mount PROPERTIES
  FIXTURES_SETUP extract_tmpfs
  FIXTURES_REQUIRED wine_prefix_win64
  RESOURCE_LOCK wine_prefix_win64
  LABELS wine)
set_tests_properties(unit.extract_tmpfs.unmount PROPERTIES
  FIXTURES_CLEANUP extract_tmpfs
  RESOURCE_LOCK wine_prefix_win64
  LABELS wine)
set_property(TEST unit.extract_disk_full.win64 APPEND PROPERTY FIXTURES_REQUIRED extract_tmpfs)
