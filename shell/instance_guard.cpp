#include "shell/instance_guard.h"

const char kAnotherProgramRunsText[] =
    "Уже работает установщик или программа удаления Vantorel. Дождитесь окончания её работы и запустите программу "
    "снова.";

namespace {

// One session's: the uninstaller the installer starts, and the one the list
// of programs starts, run in the session of the user who asked. (The run
// lock is machine-wide.)
const wchar_t kGuardName[] = L"Local\\VantorelSetup";

HANDLE g_guard;

}  // namespace

bool TakeInstanceGuard(DWORD waitMs) {
  if (g_guard) return true;
  HANDLE guard = CreateMutexW(NULL, FALSE, kGuardName);
  if (!guard) return false;
  // The queue is looked at while it waits, a few times a second: a thread
  // that has not looked for seconds counts as hung, to the system and to
  // whoever started it, and would be for its first window too.
  const DWORD kLookMs = 200;
  DWORD start = GetTickCount();
  DWORD waited;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    DWORD spent = GetTickCount() - start;
    DWORD left = spent < waitMs ? waitMs - spent : 0;
    waited = MsgWaitForMultipleObjects(1, &guard, FALSE, left < kLookMs ? left : kLookMs, QS_ALLINPUT);
    if ((waited == WAIT_OBJECT_0 + 1 && left > 0) || (waited == WAIT_TIMEOUT && left > kLookMs)) continue;
    break;
  }
  // Abandoned: its holder ended without letting go, which a process ended
  // by force does.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    CloseHandle(guard);
    return false;
  }
  g_guard = guard;
  return true;
}

void ReleaseInstanceGuard() {
  if (!g_guard) return;
  ReleaseMutex(g_guard);
  CloseHandle(g_guard);
  g_guard = NULL;
}
