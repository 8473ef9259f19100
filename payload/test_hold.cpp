#include "payload/test_hold.h"

#include <windows.h>

#include <cstdlib>

#ifdef VANTOREL_TEST_HOLD

namespace {

// The index to hold at, read once; -1: none.
long HoldIndex() {
  static long index = -2;
  if (index == -2) {
    char text[16];
    DWORD length = GetEnvironmentVariableA(kTestHoldVariable, text, sizeof text);
    char* end = text;
    long value = length && length < sizeof text ? std::strtol(text, &end, 10) : -1;
    index = end != text && *end == 0 && value >= 0 ? value : -1;
  }
  return index;
}

}  // namespace

bool HoldsForTest(uint32_t runFileIndex) { return HoldIndex() == long(runFileIndex); }

void HoldForTest() {
  // Whichever side comes first creates an event; the other opens it.
  HANDLE held = CreateEventA(NULL, TRUE, FALSE, kTestHeldEvent);
  HANDLE release = CreateEventA(NULL, TRUE, FALSE, kTestReleaseEvent);
  if (held) SetEvent(held);
  if (release) WaitForSingleObject(release, INFINITE);
  if (held) CloseHandle(held);
  if (release) CloseHandle(release);
}

void NoteTestPause() {
  HANDLE paused = CreateEventA(NULL, TRUE, FALSE, kTestPausedEvent);
  if (!paused) return;
  SetEvent(paused);
  CloseHandle(paused);
}

#endif
