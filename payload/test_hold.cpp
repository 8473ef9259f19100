/*
 * Two predicates compare one cached environment setting with the caller's position; HoldForTest
 * then blocks the calling thread between two named events.
 */
#include "payload/test_hold.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#ifdef VANTOREL_TEST_HOLD

namespace {

// Negative, so no parsed index can equal it: the text "-3" ends as -1.
const long kHoldCheck = -3;

// The index to hold at, read once; -1: none; kHoldCheck: the check.
long HoldIndex() {
  static long index = -2;
  if (index == -2) {
    char text[16];
    DWORD length = GetEnvironmentVariableA(kTestHoldVariable, text, sizeof text);
    if (length == 5 && std::strcmp(text, "check") == 0) return index = kHoldCheck;
    char* end = text;
    // A missing or overlong value skips strtol, leaving end at text, hence -1; "12x" also gives
    // -1, as *end is 'x'.
    long value = length && length < sizeof text ? std::strtol(text, &end, 10) : -1;
    index = end != text && *end == 0 && value >= 0 ? value : -1;
  }
  return index;
}

}  // namespace

bool HoldsForTest(uint32_t runFileIndex) { return HoldIndex() == long(runFileIndex); }

bool HoldsPayloadCheckForTest() { return HoldIndex() == kHoldCheck; }

void HoldForTest() {
  // Whichever side comes first creates an event; the other opens it.
  HANDLE held = CreateEventA(NULL, TRUE, FALSE, kTestHeldEvent);
  HANDLE release = CreateEventA(NULL, TRUE, FALSE, kTestReleaseEvent);
  if (held) SetEvent(held);
  // Returns at once if the release was already set; without the event there is no wait.
  if (release) WaitForSingleObject(release, INFINITE);
  if (held) CloseHandle(held);
  if (release) CloseHandle(release);
}

void NoteTestPause() {
  HANDLE paused = CreateEventA(NULL, TRUE, FALSE, kTestPausedEvent);
  if (!paused) return;
  SetEvent(paused);
  // The signal outlasts this handle only while another handle to the event is open.
  CloseHandle(paused);
}

#endif
