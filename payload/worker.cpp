#include "payload/worker.h"

#include <commctrl.h>

#include "integration/registration.h"
#include "integration/shortcuts.h"
#include "payload/container_format.h"
#include "payload/extract.h"
#include "payload/payload_limits.h"
#include "payload/payload_resources.h"
#include "payload/previous_files.h"
#include "payload/reparse_guard.h"
#include "payload/run_journal.h"
#include "payload/run_record.h"
#include "payload/workpath.h"
#include "resources/resource_ids.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

const char kMissingResourceText[] =
    "Отстутствует файл ресурсов, загрузите установщик заного или обратитесь волком";
const char kUnloadableResourceText[] = "Невозможно подгрузить файл ресурсов";
const char kComFailedText[] = "Невозможно инициализировать com объект";

bool Fail(const char* text) {
  SetErrorText(text);
  return false;
}

// Before anything is written: no file of the work data, and in Run and
// Repair no file at all, may be reached through a link that another program
// planted. The run folder lies below the user's TEMP; a Repair's folders
// are an installation's that stood for a while, where a user may have put a
// link in the place of a folder (where the install folder lets users write,
// or the work folder, which it always does). Files an earlier run left are
// not touched here.
bool GuardedFoldersFree(const void* programContainer, uint32_t programCount, const void* workContainer,
                        uint32_t workCount) {
  char link[MAX_PATH];
  char workpath[MAX_PATH];
  bool clear = ContainerFreeOfReparsePoints(workContainer, workCount, g_workDir, link);
  if (clear && (g_mode.runOnly || g_mode.repair)) {
    clear = ContainerFreeOfReparsePoints(programContainer, programCount, g_installDir, link) &&
           (!WorkpathFilePath(g_installDir, workpath) || FreeOfReparsePoints(workpath, link));
  }
  if (clear) return true;
  SetErrorText(kReparsePointText, link);
  return false;
}

bool Extract(Payload* loaded) {
  // Everything is checked before the first byte is written: a damaged
  // installer writes nothing at all.
  Payload& payload = *loaded;
  switch (LoadPayload(&payload)) {
    case kPayloadReady:
      break;
    case kPayloadMissing:
      return Fail(kMissingResourceText);
    case kPayloadUnloadable:
      return Fail(kUnloadableResourceText);
    case kPayloadDamaged:
      return Fail(kPayloadDamagedText);
  }
  uint32_t programCount = payload.programCount;
  uint32_t workCount = payload.workCount;
  // The bar's range is 16-bit, and the record of written files has 1000
  // places; ExtractContainer refuses whatever would not fit the record.
  SendDlgItemMessageA(g_progressDlg, IDC_PROGRESS_FILES_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, programCount + workCount));
  SendDlgItemMessageA(g_progressDlg, IDC_PROGRESS_FILES_BAR, PBM_SETSTEP, 1, 0);
  SendDlgItemMessageA(g_progressDlg, IDC_PROGRESS_FILE_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
  SendDlgItemMessageA(g_progressDlg, IDC_PROGRESS_FILE_BAR, PBM_SETSTEP, 1, 0);
  if (uint64_t(programCount) + workCount > uint64_t(kMaxRecordedFiles)) return Fail(kTooManyFilesText);
  if (!GuardedFoldersFree(payload.program, programCount, payload.work, workCount)) return false;
  if (!ExtractContainer(payload.program, programCount, g_installDir, 0, false)) return false;
  return ExtractContainer(payload.work, workCount, g_workDir, int(programCount), true);
}

// previous: what the shared values held before, for the log.
void Integrate(const Payload& payload, bool* result, std::vector<PreviousValue>* previous) {
  if (FAILED(CoInitialize(NULL))) {
    *result = Fail(kComFailedText);
    return;
  }
  bool earlier = InstallationRegistered();
  // Read once, before anything of the registration is written: the run's
  // journal records it for the undo, and the log keeps what of it was
  // another program's, which Remove puts back.
  std::vector<PreviousValue> before = ReadFileTypeValues(RecordRegistryView(g_is64BitOs));
  for (const PreviousValue& value : before)
    if (!RecordValue(kRootClasses, value)) {
      *result = Fail(kJournalFailedText);
      CoUninitialize();
      return;
    }
  *previous = OtherProgramsValues(before);
  if (!CreateShortcuts()) *result = false;
  // Always after the shortcuts: it records their paths.
  if (!RegisterInstallation(PayloadTotalBytes(payload.program) + PayloadTotalBytes(payload.work))) *result = false;
  // A step that failed fails the run, whose files the page then deletes:
  // what the other steps made would point at nothing. Without an earlier
  // installation it all goes again; over one, what this run overwrote
  // cannot be brought back and stays.
  if (!*result && !earlier) {
    RemoveRegistration(g_installDir);
    if (g_desktopLinkPath[0]) DeleteFile1251(g_desktopLinkPath);
    if (g_programsLinkPath[0]) DeleteFile1251(g_programsLinkPath);
  }
  CoUninitialize();
}

}  // namespace

DWORD WINAPI InstallWorker(LPVOID) {
  Payload payload = {};
  bool result = Extract(&payload);
  // An installation is registered only once all of it is on disk: a run
  // that failed or was cancelled, and whose files the page now deletes,
  // must leave no entry, shortcut or file type pointing at them, and an
  // earlier installation's registration as it was.
  std::vector<PreviousValue> previous;
  if (result && g_mode.install) Integrate(payload, &result, &previous);
  // Written only for a run that succeeded: a failed one must leave no file
  // that the rollback does not know of, and a failed Repair the earlier
  // installation's record as it was. Not checked: a run goes on without
  // it.
  if (result) WriteWorkpathFile(g_installDir, g_workDir);
  // The log of every run that stood, for the uninstaller; like workpath,
  // not checked: a run goes on without it.
  if (result && !g_mode.runOnly)
    RecordRunInLog(g_installDir, RunLog(payload.program, payload.programCount, payload.work, payload.workCount,
                                        g_workDir, previous));
  // Only now is the run certain to stand; until here a rollback may still
  // need the files it replaced.
  if (result) DropKeptFiles();
  g_workerSucceeded = result;
  SendMessageA(g_progressDlg, WM_COMMAND, ID_WORKER_DONE, 0);
  return 1;
}
