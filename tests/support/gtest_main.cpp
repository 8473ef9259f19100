// The main of the GoogleTest programs run under Wine: GoogleTest's own,
// except that a run with skipped cases and no failure says so to CTest.
#include <gtest/gtest.h>

#include "tests/support/test_outcome.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int failed = RUN_ALL_TESTS();
  return TestExitCode(failed, testing::UnitTest::GetInstance()->skipped_test_count());
}
