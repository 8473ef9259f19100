// A seam for the end-to-end tests: a test build of the installer (compiled
// with VANTOREL_TEST_HOLD) can be held at a chosen file, so that a scenario
// acts on the page while the run is really in its middle instead of racing
// a run that takes half a second. The shipped build compiles it to nothing.
//
// With VANTOREL_TEST_HOLD_AT=<n> in the environment, HoldsForTest is true
// for the run's file n (0-based, counted across both containers), and the
// extraction calls HoldForTest right after that file's first piece: it sets
// the manual-reset event "Local\VantorelTestHeld" and waits for
// "Local\VantorelTestRelease". With VANTOREL_TEST_HOLD_AT=check the
// payload's check holds the same way before it reads anything, as on slow
// media, so that a scenario sees a page wait for the verdict. When the
// extraction goes into the pause of
// the cancel question, NoteTestPause sets "Local\VantorelTestPaused", so a
// scenario sees the pause itself instead of watching for a while that
// nothing is written.
#pragma once

#include <cstdint>

#ifdef VANTOREL_TEST_HOLD
const char kTestHoldVariable[] = "VANTOREL_TEST_HOLD_AT";
const char kTestHeldEvent[] = "Local\\VantorelTestHeld";
const char kTestReleaseEvent[] = "Local\\VantorelTestRelease";
const char kTestPausedEvent[] = "Local\\VantorelTestPaused";

bool HoldsForTest(uint32_t runFileIndex);
bool HoldsPayloadCheckForTest();
void HoldForTest();
void NoteTestPause();
#else
inline bool HoldsForTest(uint32_t) { return false; }
inline bool HoldsPayloadCheckForTest() { return false; }
inline void HoldForTest() {}
inline void NoteTestPause() {}
#endif
