#include "payload/worker.h"

#include <commctrl.h>

#include "integration/installation_record.h"
#include "integration/recorded_installation.h"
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
#include "payload/test_end.h"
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
const char kOtherProgramText[] =
    "Сейчас Vantorel изменяет другая программа (его установка или удаление). Дождитесь окончания её работы и "
    "запустите установщик снова. Ничего не изменено.";
const char kRemoveUnfinishedText[] =
    "Удаление Vantorel не закончено. Закончите его (действие \"Удалить\"), затем установите программу снова. "
    "Ничего не изменено.";
const char kUnsettledText[] =
    "Прерванную установку Vantorel не удалось отменить, поэтому эта не начата. Ничего не изменено.";
const char kRepairGoneText[] =
    "Vantorel больше не установлен в этой папке (его удалили, пока было открыто окно установщика), "
    "восстанавливать нечего. Ничего не изменено:";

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

// "<install folder>\<the log>" into out (MAX_PATH bytes).
bool LogFilePath(char* out) {
  return JoinPath(out, g_installDir, kLogFileName);
}

// The installation a Repair was chosen for is still there when the run
// begins: the uninstall entry still names its folder, and the folder still
// holds its files. An uninstaller may have removed it while the pages were
// open.
bool StillInstalled() {
  RecordedInstallation installation;
  ReadRecordedInstallation(g_installDir, &installation);
  // The folder page leaves a drive's root as "C:", which the entry may
  // hold as "C:" or as "C:\"; the record's comparison tells the two apart.
  char root[4] = {g_installDir[0], ':', '\\', 0};
  if (!installation.entryIsOurs && IsBareDrive(g_installDir))
    ReadRecordedInstallation(root, &installation);
  return installation.entryIsOurs && HoldsInstallationFiles(installation);
}

// Before the first change: one program at a time changes an installation,
// and a run that another did not end is settled first; a Repair only of an
// installation still there; the kept files that runs ended by force left
// settled; then the journal begun. Run writes no installation and keeps no
// journal. *locked: the run lock was taken (and must be let go).
bool BeginChanges(const Payload& payload, bool* locked) {
  InstallationLog earlier;
  if (!g_mode.runOnly) {
    if (!TakeRunLock()) return Fail(kOtherProgramText);
    *locked = true;
    UnfinishedRun unfinished;
    FindUnfinishedRun(g_is64BitOs, &unfinished);
    if (unfinished.found && unfinished.kind == kRunRemove) return Fail(kRemoveUnfinishedText);
    char unrestored[kErrorTextBytes];
    if (unfinished.found &&
        SettleUnfinishedRun(unfinished, g_is64BitOs, unrestored, sizeof unrestored) == kSettleFailed)
      return Fail(kUnsettledText);
    if (g_mode.repair && !StillInstalled()) {
      SetErrorText(kRepairGoneText, g_installDir);
      return false;
    }
    // A log that cannot be read says nothing of what was installed.
    bool present;
    if (!ReadInstallationLogFile(g_installDir, &earlier, &present)) earlier = InstallationLog();
  }
  KnowInstalledFiles(earlier, g_installDir, g_workDir);
  SettleKeptFiles(payload.program, payload.programCount, g_installDir);
  SettleKeptFiles(payload.work, payload.workCount, g_workDir);
  char record[MAX_PATH];
  if (WorkpathFilePath(g_installDir, record)) SettleKeptFile(record);
  if (g_mode.runOnly) return true;
  if (LogFilePath(record)) SettleKeptFile(record);
  if (!BeginRun(g_mode.repair ? kRunRepair : kRunInstall, g_installDir, g_workDir, g_is64BitOs))
    return Fail(kJournalFailedText);
  return true;
}

bool Extract(Payload* loaded, bool* locked) {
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
  if (!BeginChanges(payload, locked)) return false;
  if (!ExtractContainer(payload.program, programCount, g_installDir, 0, false)) return false;
  return ExtractContainer(payload.work, workCount, g_workDir, int(programCount), true);
}

// What the shortcuts and the registration will change, recorded before
// they change it, so that undoing the run puts back every value and key as
// it was, an earlier installation's included.
bool RecordRegistration(const std::vector<PreviousValue>& fileTypeValues) {
  if (!RecordKeyValues(kRootMachine, kUninstallKeyPath)) return false;
  for (const char* key : kFileTypeKeys)
    if (!RecordMissingKeys(kRootClasses, key)) return false;
  for (const PreviousValue& value : fileTypeValues)
    if (!RecordValue(kRootClasses, value)) return false;
  return true;
}

// previous: what the shared values held before, for the log.
void Integrate(const Payload& payload, bool* result, std::vector<PreviousValue>* previous) {
  if (FAILED(CoInitialize(NULL))) {
    *result = Fail(kComFailedText);
    return;
  }
  // Read once, before anything of the registration is written: the run's
  // journal records it for the undo, and the log keeps what of it was
  // another program's, which Remove puts back.
  std::vector<PreviousValue> before = ReadFileTypeValues(RecordRegistryView(g_is64BitOs));
  *previous = OtherProgramsValues(before);
  // A step that fails fails the run, which the page then undoes from the
  // journal, shortcuts and registry included.
  if (!RecordRegistration(before)) {
    *result = Fail(kJournalFailedText);
  } else {
    if (!CreateShortcuts()) *result = false;
    // Always after the shortcuts: it records their paths.
    if (!RegisterInstallation(PayloadTotalBytes(payload.program) + PayloadTotalBytes(payload.work))) *result = false;
    NoteChangeForTest();
  }
  CoUninitialize();
}

// The workpath file, kept and recorded like a payload file in an Install or
// Repair. Not checked otherwise: a run goes on without it.
bool WriteWorkpath() {
  char path[MAX_PATH];
  char kept[MAX_PATH];
  KeepResult keeping = !g_mode.runOnly && WorkpathFilePath(g_installDir, path) ? KeepPreviousFile(path, kept) : kKept;
  if (keeping == kNotRecorded) return Fail(kJournalFailedText);
  if (keeping == kKept) WriteWorkpathFile(g_installDir, g_workDir);
  NoteChangeForTest();
  return true;
}

}  // namespace

DWORD WINAPI InstallWorker(LPVOID) {
  Payload payload = {};
  bool locked = false;
  bool result = Extract(&payload, &locked);
  // An installation is registered only once all of it is on disk: a run
  // that failed or was cancelled, and which the page now undoes, must leave
  // no entry, shortcut or file type pointing at its files.
  std::vector<PreviousValue> previous;
  if (result && g_mode.install) Integrate(payload, &result, &previous);
  // Written only for a run that succeeded: a failed Repair leaves the
  // earlier installation's record as it was.
  if (result) result = WriteWorkpath();
  // The log of every run that stood, for the uninstaller; like workpath,
  // not checked: a run goes on without it.
  if (result && !g_mode.runOnly)
    RecordRunInLog(g_installDir, RunLog(payload.program, payload.programCount, payload.work, payload.workCount,
                                        g_workDir, previous));
  // Only now does the run stand; until the commit is on the disk a run
  // ended by force is undone at the next start, from here on finished.
  if (result && !CommitRun()) result = Fail(kJournalFailedText);
  if (result) {
    if (RunUnderWay())
      FinishRun();
    else
      DropKeptFiles();
  }
  g_workerSucceeded = result;
  SendMessageA(g_progressDlg, WM_COMMAND, ID_WORKER_DONE, 0);
  // Held until the page has undone a run that failed.
  if (locked) ReleaseRunLock();
  return 1;
}
