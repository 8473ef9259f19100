// How a test program tells CTest that it passed, failed, or could not run
// some of its cases where it stands. CTest shows an entry as skipped when
// its exit code is kSkippedExitCode (SKIP_RETURN_CODE, cmake/WineTests.cmake);
// a failure always wins over a skip.
#pragma once

const int kSkippedExitCode = 77;

// failed: nonzero when anything failed (RUN_ALL_TESTS' result, a count);
// skipped: how many cases could not run here.
inline int TestExitCode(int failed, int skipped) {
  if (failed != 0) return 1;
  return skipped > 0 ? kSkippedExitCode : 0;
}
