// The driver's side of the test variants' hold (payload/test_hold.h).
#include "tests/e2e/driver.h"

namespace {

// The names the installer's test build uses; the shipped build has none.
const char kHeldEvent[] = "Local\\VantorelTestHeld";
const char kReleaseEvent[] = "Local\\VantorelTestRelease";
const char kPausedEvent[] = "Local\\VantorelTestPaused";

// Manual-reset and initially unsignalled. When the name already exists, CreateEventA opens that
// event with its old state, so the explicit reset is what removes an earlier signal.
HANDLE ResetEventNamed(const char* name) {
  HANDLE event = CreateEventA(NULL, TRUE, FALSE, name);
  if (!event) Fail("cannot create the event %s (error %lu)", name, GetLastError());
  ResetEvent(event);
  return event;
}

// Waits for the installer's event; fails when the installer ends first.
void WaitForRun(HANDLE event, const Process& process, const char* state, DWORD timeoutMs) {
  // The event stands first because the lowest signalled index is reported: a run that reached the
  // state and then ended still counts as having reached it.
  HANDLE handles[] = {event, process.handle()};
  DWORD waited = WaitForMultipleObjects(2, handles, FALSE, timeoutMs);
  if (waited == WAIT_OBJECT_0) return;
  if (waited == WAIT_OBJECT_0 + 1) Fail("the installer ended before its run was %s", state);
  // Any other result lands here, a failed wait as well as a timeout.
  Fail("the run was not %s within %lu ms; the installer's windows: %s", state, timeoutMs,
       DescribeWindows(process).c_str());
}

}  // namespace

TestHold::TestHold()
    : held_(ResetEventNamed(kHeldEvent)), release_(ResetEventNamed(kReleaseEvent)),
      paused_(ResetEventNamed(kPausedEvent)) {}

// Releases before closing, so a run still waiting at the hold can go on after a scenario that
// failed early.
TestHold::~TestHold() {
  SetEvent(release_);
  CloseHandle(held_);
  CloseHandle(release_);
  CloseHandle(paused_);
}

std::string TestHold::At(int fileIndex) { return Format("VANTOREL_TEST_HOLD_AT=%d", fileIndex); }

std::string TestHold::AtCheck() { return "VANTOREL_TEST_HOLD_AT=check"; }

// Waiting does not consume the manual-reset event: a second call returns at once.
void TestHold::WaitHeld(const Process& process, DWORD timeoutMs) {
  Step("wait until the run is held");
  WaitForRun(held_, process, "held", timeoutMs);
}

void TestHold::WaitPaused(const Process& process, DWORD timeoutMs) {
  Step("wait until the run pauses for the question");
  WaitForRun(paused_, process, "paused", timeoutMs);
}

void TestHold::Release() {
  Step("release the run");
  // Stays signalled until another TestHold resets it, so a release that comes before the wait is
  // not lost.
  SetEvent(release_);
}
