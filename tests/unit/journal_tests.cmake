# The run journal: its text, and (against the prefix's real files and
# registry) what undoing and finishing a recorded run leave.

# The text alone does not depend on the system: one prefix.
add_executable(run_journal_format_test run_journal_format_test.cpp)
target_link_libraries(run_journal_format_test PRIVATE vantorel_core vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.run_journal_format COMMAND run_journal_format_test PREFIXES win32)

# Undoing and finishing runs in the prefix's real folders and registry
# views: one prefix of each kind of view.
add_executable(run_journal_test run_journal_test.cpp scratch_folder.cpp)
target_link_libraries(run_journal_test PRIVATE integration_fixture vantorel_gtest_main)
vantorel_add_wine_test(NAME unit.run_journal COMMAND run_journal_test PREFIXES win64 win32)
