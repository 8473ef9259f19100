// A seam for the end-to-end tests of runs ended by force: a test build of the
// installer or of the uninstaller (compiled with VANTOREL_TEST_END) ends its
// own process, as a power loss or a killed process would, at the moment a
// named file or registry key appears or disappears. The shipped builds
// compile it to nothing.
//
// VANTOREL_TEST_END_WHEN=<sign><name>[#<n>] in the environment, where sign
// is "+" (appears) or "-" (disappears), name is a full path of a file or a
// folder, or "HKLM\<key>" for a key in the view the installation's entry is
// written in, and n (default 1) counts the changes of that kind. The state at
// the process's start is the baseline: the uninstaller's worker copy, a
// process of its own, takes the state at its own start.
//
// NoteChangeForTest is called right after every change a run makes to an
// installation (the places that write, rename and delete). When the named
// thing has changed the wanted way for the n-th time, the process ends at
// once with kTestEndExitCode, so a scenario knows the point was reached.
#pragma once

#ifdef VANTOREL_TEST_END
const char kTestEndVariable[] = "VANTOREL_TEST_END_WHEN";
const unsigned kTestEndExitCode = 86;

void NoteChangeForTest();
#else
inline void NoteChangeForTest() {}
#endif
