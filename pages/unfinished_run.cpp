// At every start, before anything is offered: a run that an earlier
// installer or uninstaller did not end (power loss, a killed process) is
// settled from its journal (payload/run_journal.h), and the user is told in
// one line what came of it.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "integration/installation_record.h"
#include "integration/registration.h"
#include "pages/pages.h"
#include "payload/run_journal.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

// A Remove ended after it had taken everything but its own values: its
// folder is gone and no entry names it any more.
bool NothingLeftOf(const UnfinishedRun& run) {
  char location[MAX_PATH];
  bool listed = ReadUninstallText(kInstallLocationValue, location) && SameRecordFolder(location, run.installDir);
  return run.kind == kRunRemove && !listed && GetFileAttributes1251(run.installDir) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace

void SettleRunAtStart(HWND owner) {
  // Another program holds the lock: its run is under way, not unfinished.
  if (!TakeRunLock()) return;
  UnfinishedRun run;
  FindUnfinishedRun(g_is64BitOs, &run);
  char unrestored[kErrorTextBytes];
  SettleOutcome outcome = SettleUnfinishedRun(run, g_is64BitOs, unrestored, sizeof unrestored);
  if (run.found && NothingLeftOf(run)) {
    ForgetRun(run.installDir, g_is64BitOs);
    run.found = false;
  }
  ReleaseRunLock();
  const char* told = run.found ? SettledRunText(run.kind, outcome) : NULL;
  if (!told) return;
  if (outcome != kSettleFailed) {
    MessageBox1251(owner, told, "Установка Vantorel", MB_OK);
    return;
  }
  char message[kErrorTextBytes + 200];
  std::snprintf(message, sizeof message, "%s\n%s", told, unrestored);
  MessageBox1251(owner, message, kErrorCaption, MB_OK);
}

bool RemoveUnfinished(char* installDir) {
  UnfinishedRun run;
  FindUnfinishedRun(g_is64BitOs, &run);
  if (!run.found || run.kind != kRunRemove) return false;
  std::memcpy(installDir, run.installDir, sizeof run.installDir);
  return true;
}
