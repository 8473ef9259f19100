// Runs ended by force, as a power loss or a killed process ends them, at a
// table of points: the test variant of the installer ends itself the moment
// a named file or key appears or disappears (payload/test_end.h). For each
// point of Install, Repair and Remove, after the next start and one more run
// of the interrupted action the machine holds either the earlier
// installation exactly as it was or the finished result: never an
// installation that no entry lists, a kept file, or the values of a run.
//
// "Exactly as it was" is the image of installation.h (files byte for byte,
// the entry, the file types and the run's values in both views, the
// shortcuts); "finished" is the payload installed, registered, with both
// shortcuts, and nothing else of a run left.
//
// And the runs that meet: one program at a time changes an installation (a
// second uninstaller or a Repair is refused while another works, a Repair
// of an installation removed meanwhile writes nothing), Remove without the
// uninstaller removes by the log, the user's changed work data survives a
// Repair, and Run's copy of the uninstaller removes nothing.
#include <windows.h>
#include <shlobj.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e_progress_paths.h"
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/e2e/uninstallation.h"

namespace {

const char kTellCaption[] = "Установка Vantorel";
const char kInstallUndone[] = "Прерванная установка Vantorel отменена: всё возвращено, как было до неё.";
const char kRepairUndone[] = "Прерванное восстановление Vantorel отменено: всё возвращено, как было до него.";
const char kInstallFinished[] = "Прерванная установка Vantorel была почти закончена и теперь завершена.";
const char kRepairFinished[] = "Прерванное восстановление Vantorel было почти закончено и теперь завершено.";
const char kKeptSuffix[] = ".vantorel-old";
const char kJournalName[] = "vantorel-run.journal";
const char kLogName[] = "vantorel-installation.log";
const char kRemoveUnfinished[] = "Удаление Vantorel было прервано. Выберите \"Удалить\", чтобы закончить его.";
const char kResumeQuestion[] = "Удаление Vantorel было прервано. Закончить его?";
const char kNoUninstallerCaption[] = "Не удалось запустить Uninstall.exe";
// The exit code of a test build that ended itself at its point.
const DWORD kEndedExitCode = 86;

enum Action { kFirstInstall, kInstallOver, kRepair };
// Where the named thing lies.
enum Place { kInInstallDir, kInWorkDir, kOnDesktop, kEntryKey };
// What the next start finds: a run to undo (the earlier installation comes
// back exactly as it was, or none), one that had stood (finished), or
// nothing to act on: a run that had changed nothing yet (as it was), or one
// finished but for its values (finished). The last two are not told.
enum Outcome { kUndone, kFinished, kUntoldAsItWas, kUntoldFinished };

struct EndPoint {
  const char* scenario;
  const char* what;
  Action action;
  char sign;  // '+' appears, '-' disappears
  Place place;
  const char* name;
  Outcome outcome;
};

const EndPoint kPoints[] = {
    // Its head not yet written: nothing was recorded, so nothing was changed.
    {"ended.install_journal_made", "Install, its journal made", kFirstInstall, '+', kInInstallDir, kJournalName,
     kUntoldAsItWas},
    {"ended.install_first_program_file_made", "Install, its first program file made", kFirstInstall, '+',
     kInInstallDir, "Vantorel.exe", kUndone},
    {"ended.install_uninstaller_made", "Install, the uninstaller made", kFirstInstall, '+', kInInstallDir,
     "Uninstall.exe", kUndone},
    {"ended.install_work_data_made", "Install, the work data made", kFirstInstall, '+', kInWorkDir,
     "workdir\\serviceinfo", kUndone},
    {"ended.install_desktop_shortcut_made", "Install, the desktop shortcut made", kFirstInstall, '+', kOnDesktop,
     "Vantorel.lnk", kUndone},
    {"ended.install_registered", "Install, registered", kFirstInstall, '+', kEntryKey, "", kUndone},
    {"ended.install_workpath_written", "Install, workpath written", kFirstInstall, '+', kInInstallDir, "workpath",
     kUndone},
    {"ended.install_log_written", "Install, its log written", kFirstInstall, '+', kInInstallDir, kLogName, kUndone},
    {"ended.install_journal_deleted", "Install, its journal deleted", kFirstInstall, '-', kInInstallDir, kJournalName,
     kUntoldFinished},
    {"ended.install_over_program_kept", "Install over, the program kept aside", kInstallOver, '+', kInInstallDir,
     "Vantorel.exe.vantorel-old", kUndone},
    {"ended.install_over_shortcut_kept", "Install over, the shortcut kept aside", kInstallOver, '+', kOnDesktop,
     "Vantorel.lnk.vantorel-old", kUndone},
    {"ended.install_over_log_kept", "Install over, the earlier log kept aside", kInstallOver, '+', kInInstallDir,
     "vantorel-installation.log.vantorel-old", kUndone},
    {"ended.install_over_kept_file_dropped", "Install over, a kept file dropped", kInstallOver, '-', kInInstallDir,
     "Vantorel.exe.vantorel-old", kFinished},
    {"ended.repair_uninstaller_renamed_aside", "Repair, the uninstaller renamed aside", kRepair, '+', kInInstallDir,
     "Uninstall.exe.vantorel-old", kUndone},
    {"ended.repair_work_data_renamed_aside", "Repair, the work data renamed aside", kRepair, '+', kInWorkDir,
     "workdir\\serviceinfo.vantorel-old", kUndone},
    {"ended.repair_workpath_renamed_aside", "Repair, workpath renamed aside", kRepair, '+', kInInstallDir,
     "workpath.vantorel-old", kUndone},
    {"ended.repair_kept_uninstaller_dropped", "Repair, the kept uninstaller dropped", kRepair, '-', kInInstallDir,
     "Uninstall.exe.vantorel-old", kFinished},
};

struct Folders {
  std::string root, installDir, workDir;
};

Folders ScratchInstallation() {
  Folders folders;
  folders.root = ScratchFolder("vantorel-e2e-ended");
  folders.installDir = folders.root + "\\Ended App";
  folders.workDir = folders.root + "\\Ended Work";
  return folders;
}

std::string NamedPath(const EndPoint& point, const Folders& folders) {
  switch (point.place) {
    case kInInstallDir:
      return folders.installDir + "\\" + point.name;
    case kInWorkDir:
      return folders.workDir + "\\" + point.name;
    case kOnDesktop:
      return ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY) + "\\" + point.name;
    case kEntryKey:
      return std::string("HKLM\\") + kUninstallKey;
  }
  return "";
}

// The folder page filled in for the scenario's folders, both shortcuts
// wanted.
HWND FillFolderPage(const Process& setup, Action action, const Folders& folders) {
  HWND folderPage = OpenFolderPage(setup, action == kRepair ? IDC_MODE_REPAIR : IDC_MODE_INSTALL);
  if (action != kRepair) {
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, folders.installDir);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, folders.workDir);
    SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, true);
    SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, true);
  }
  return folderPage;
}

// The page shows "Готово". Asked without failing: the process may end
// while it is asked.
bool ShowsDone(HWND page) {
  wchar_t text[32] = L"";
  DWORD_PTR length = 0;
  HWND button = GetDlgItem(page, IDC_PROGRESS_BUTTON);
  return button &&
         SendMessageTimeoutW(button, WM_GETTEXT, 32, (LPARAM)text, SMTO_ABORTIFHUNG, 1000, &length) &&
         std::wstring(text) == L"\u0413\u043e\u0442\u043e\u0432\u043e";
}

// The test variant runs the action and ends itself at the point; one that
// gets to "Готово" never reached it.
void RunEndedAtPoint(const EndPoint& point, const Folders& folders) {
  std::string named = NamedPath(point, folders);
  Step("%s: run it, ended the moment %s %s", point.what, named.c_str(), point.sign == '+' ? "appears" : "disappears");
  Process setup = StartInstaller({Format("VANTOREL_TEST_END_WHEN=%c%s", point.sign, named.c_str())},
                                 WindowsPath(E2E_END_INSTALLER));
  // The run may end before its page is seen.
  Click(FillFolderPage(setup, point.action, folders), IDC_FOLDER_NEXT);
  DWORD start = GetTickCount();
  while (setup.Running()) {
    HWND progressPage = FindPage(setup, kProgressPage);
    if (progressPage && ShowsDone(progressPage)) Fail("%s: the run stood without reaching its point", point.what);
    if (HWND box = FindMessageBox(setup, "Ошибка")) Fail("%s: the run failed: %s", point.what, MessageBoxText(box).c_str());
    if (GetTickCount() - start > kRunMs) Fail("%s: the run did not end", point.what);
    Sleep(20);
  }
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != kEndedExitCode) Fail("%s: the installer ended with %lu, not at its point", point.what, code);
}

const char* ToldText(const EndPoint& point) {
  bool repair = point.action == kRepair;
  if (point.outcome == kUndone) return repair ? kRepairUndone : kInstallUndone;
  if (point.outcome == kFinished) return repair ? kRepairFinished : kInstallFinished;
  return NULL;
}

// The next start: the one line about the run, before the first page.
void ExpectToldAtNextStart(const Process& setup, const EndPoint& point) {
  Step("%s: the next start says what came of the run", point.what);
  const char* told = ToldText(point);
  if (told) {
    HWND box = WaitMessageBox(setup, kTellCaption);
    if (MessageBoxText(box) != told)
      Fail("%s: the installer says \"%s\", expected \"%s\"", point.what, MessageBoxText(box).c_str(), told);
    if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("%s: the message has other buttons than OK", point.what);
    PressMessageBoxButton(box, IDOK);
  }
  WaitPage(setup, kModePage);
  if (!told && FindMessageBox(setup, kTellCaption)) Fail("%s: the installer says something", point.what);
}

// Nothing of a run is left: no kept file below the folders or beside the
// shortcuts, no journal, no values of a run.
void ExpectNoTraceOfARun(const Folders& folders, const char* what) {
  Step("%s: nothing of a run is left", what);
  for (const std::string& file : ListFilesBeneath(folders.root))
    if (file.find(kKeptSuffix) != std::string::npos || file.find(kJournalName) != std::string::npos)
      Fail("%s: %s\\%s is left", what, folders.root.c_str(), file.c_str());
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link + kKeptSuffix)) Fail("%s: %s%s is left", what, link.c_str(), kKeptSuffix);
  for (REGSAM view : {kView64, kView32})
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kRunKey, view))
      Fail("%s: HKLM\\%s is left in the %s", what, kRunKey, ViewName(view));
}

// appFolder: the payload that finished it (the test variant's, whose
// Uninstall.exe is the uninstaller's test build), empty for the one under
// test; entryInstaller likewise the installer that wrote the entry, whose
// payload's size it records.
void ExpectFinished(const Folders& folders, const std::string& dateBefore, const char* what,
                    const std::string& appFolder = std::string(), const std::string& entryInstaller = std::string()) {
  Step("%s: the finished installation", what);
  if (appFolder.empty())
    ExpectPayloadInstalled(folders.installDir, folders.workDir);
  else
    ExpectPayloadInstalled(folders.installDir, folders.workDir, appFolder, PayloadWorkFolder());
  if (!FileExists(folders.installDir + "\\workpath") || !FileExists(folders.installDir + "\\" + kLogName))
    Fail("%s: workpath or the log is missing", what);
  ExpectRegistration({folders.installDir, true, true, entryInstaller}, dateBefore);
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()}) ExpectShortcut(link, folders.installDir);
  ExpectNoTraceOfARun(folders, what);
}

void RunEndedByForce(const EndPoint& point) {
  RequireNoInstallation();
  SetCase(point.what);
  Folders folders = ScratchInstallation();
  DeferRemoveInstallation(folders.installDir, folders.workDir);
  std::string date = InstallDateNow();
  if (point.action != kFirstInstall) {
    Step("%s: the earlier installation", point.what);
    InstallThroughPages({folders.installDir, folders.workDir, true, true, false}, {});
    MarkInstallation(folders.installDir, folders.workDir, false);
  }
  Image before = TakeImage(folders.root);

  RunEndedAtPoint(point, folders);
  {
    Process setup = StartInstaller();
    ExpectToldAtNextStart(setup, point);
    if (point.outcome == kFinished || point.outcome == kUntoldFinished)
      ExpectFinished(folders, date, point.what, WindowsPath(E2E_END_APP_DIR),
                     point.action == kRepair ? std::string() : WindowsPath(E2E_END_INSTALLER));
    else
      ExpectImage(before, TakeImage(folders.root), point.what);
    Step("%s: the same action once more", point.what);
    HWND progressPage = GoOnToProgress(setup, FillFolderPage(setup, point.action, folders));
    WaitDone(setup, progressPage);
    Finish(setup, progressPage, false);
  }
  ExpectFinished(folders, date, point.what);
}

// ---------------------------------------------------------------- Remove

// Who finishes a Remove that was ended by force: the installation's own
// Uninstall.exe again, the installer when that is gone already, or nobody
// when only the run's values were left (the next start takes them away
// without a word, and nothing is offered).
enum Finisher { kByUninstaller, kByInstaller, kNothingLeft };

struct RemovePoint {
  const char* scenario;
  const char* what;
  Place place;
  const char* name;  // disappears
  Finisher finisher;
};

const RemovePoint kRemovePoints[] = {
    {"ended.remove_first_program_file_deleted", "Remove, the first program file deleted", kInInstallDir,
     "Vantorel.exe", kByUninstaller},
    {"ended.remove_work_data_deleted", "Remove, the work data deleted", kInWorkDir, "workdir\\serviceinfo",
     kByUninstaller},
    {"ended.remove_shortcut_deleted", "Remove, the desktop shortcut deleted", kOnDesktop, "Vantorel.lnk",
     kByUninstaller},
    {"ended.remove_uninstaller_deleted", "Remove, Uninstall.exe deleted", kInInstallDir, "Uninstall.exe",
     kByInstaller},
    {"ended.remove_workpath_deleted", "Remove, workpath deleted", kInInstallDir, "workpath", kByInstaller},
    {"ended.remove_log_deleted", "Remove, the log deleted", kInInstallDir, kLogName, kByInstaller},
    {"ended.remove_journal_deleted", "Remove, its journal deleted", kInInstallDir, kJournalName, kByInstaller},
    {"ended.remove_entry_deleted", "Remove, the entry deleted", kEntryKey, "", kNothingLeft},
};

std::string NamedPath(const RemovePoint& point, const Folders& folders) {
  EndPoint as = {"", point.what, kRepair, '-', point.place, point.name, kUndone};
  return NamedPath(as, folders);
}

// The worker copies a restart will delete: each one and its folder are in
// the system's list of deletions waiting for the next start.
void ExpectCopiesGoAtRestart(const std::set<std::string>& before, const char* what) {
  Step("%s: every copy of the uninstaller in the temporary folder goes at the next restart", what);
  HKEY key;
  std::wstring pending;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &key) == ERROR_SUCCESS) {
    std::vector<wchar_t> value(256 * 1024);
    DWORD bytes = DWORD(value.size() * sizeof(wchar_t)), type = 0;
    if (RegQueryValueExW(key, L"PendingFileRenameOperations", NULL, &type, (BYTE*)value.data(), &bytes) ==
        ERROR_SUCCESS)
      pending.assign(value.data(), bytes / sizeof(wchar_t));
    RegCloseKey(key);
  }
  for (const std::string& copy : WorkerCopies()) {
    if (before.count(copy)) continue;
    for (const std::string& path : {copy, ParentOf(copy)}) {
      std::wstring entry = L"\\??\\" + std::wstring(path.begin(), path.end());
      entry.push_back(L'\0');
      entry.push_back(L'\0');
      if (pending.find(entry) == std::wstring::npos) Fail("%s: %s is not deleted at the next restart", what, path.c_str());
    }
  }
}

// Nothing of the installation is left: its folders are gone (they held
// nothing else), and no entry, file type, shortcut or run's value.
void ExpectRemoved(const Folders& folders, const char* what) {
  Step("%s: nothing of the installation is left", what);
  for (const std::string& folder : {folders.installDir, folders.workDir})
    if (FolderExists(folder)) Fail("%s: %s is left", what, folder.c_str());
  for (REGSAM view : {kView64, kView32}) {
    for (const char* key : {kUninstallKey, kRunKey})
      if (RegKeyExists(HKEY_LOCAL_MACHINE, key, view)) Fail("%s: HKLM\\%s is left in the %s", what, key, ViewName(view));
    for (const char* key : kFileTypeKeys)
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view)) Fail("%s: HKCR\\%s is left in the %s", what, key, ViewName(view));
  }
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link) || FileExists(link + kKeptSuffix)) Fail("%s: %s is left", what, link.c_str());
}

// The installer's Remove without an uninstaller, everything taken: it says
// nothing more and ends.
void ExpectRemovedWithoutAWord(Process& setup, const char* what) {
  Step("%s: the installer ends without a message", what);
  DWORD start = GetTickCount();
  while (setup.Running()) {
    if (HWND box = FindMessageBox(setup, "Ошибка")) Fail("%s: the installer says \"%s\"", what, MessageBoxText(box).c_str());
    if (GetTickCount() - start > kRunMs) Fail("%s: the installer does not end", what);
    Sleep(20);
  }
  if (setup.WaitExit(kWaitMs) != 0) Fail("%s: the installer did not end with 0", what);
}

// The Remove that the next start offers, finished by whoever is left to
// finish it; the installer, started, has said its line.
void FinishRemove(Process& setup, const RemovePoint& point, const Folders& folders, const std::string& report) {
  Step("%s: Remove is offered, and nothing else that writes", point.what);
  HWND page = WaitPage(setup, kModePage);
  ExpectChecked(page, IDC_MODE_REMOVE, true);
  ExpectEnabled(page, IDC_MODE_INSTALL, false);
  ExpectEnabled(page, IDC_MODE_REPAIR, false);
  Click(page, IDC_MODE_NEXT);
  if (point.finisher == kByUninstaller) {
    if (setup.WaitExit(kWaitMs) != 0) Fail("%s: the installer did not end after Remove", point.what);
    Uninstallation run;
    run.reportPath = report;
    HWND question = WaitUninstallerQuestion(folders.installDir, kResumeQuestion, &run);
    std::string text = AnswerYes(question, &run);
    if (text != kUninstallDone) Fail("%s: the final message reads \"%s\"", point.what, text.c_str());
    return;
  }
  Step("%s: the installer removes by the installation's record", point.what);
  PressMessageBoxButton(WaitMessageBox(setup, kNoUninstallerCaption), IDYES);
  ExpectRemovedWithoutAWord(setup, point.what);
}

void RemoveEndedByForce(const RemovePoint& point) {
  RequireNoInstallation();
  SetCase(point.what);
  Folders folders = ScratchInstallation();
  DeferRemoveInstallation(folders.installDir, folders.workDir);
  Defer([] { EndProcessesMatching(IsUninstaller); });
  std::set<std::string> copiesBefore;
  for (const std::string& copy : WorkerCopies()) copiesBefore.insert(copy);
  Step("%s: the installation, its uninstaller the test build", point.what);
  InstallThroughPages({folders.installDir, folders.workDir, true, true, false}, {}, WindowsPath(E2E_END_INSTALLER));

  std::string named = NamedPath(point, folders);
  Step("%s: Remove, ended the moment %s disappears", point.what, named.c_str());
  Uninstallation ended;
  HWND question = ChooseRemove(folders.installDir, &ended, {"VANTOREL_TEST_END_WHEN=-" + named});
  AnswerYesToStarter(question, &ended);
  if (!WaitNoProcessMatching(IsUninstaller, kRunMs)) Fail("%s: the uninstaller's worker does not end", point.what);
  if (FileExists(ended.reportPath) || AnyForeignMessageBox(kUninstallCaption))
    Fail("%s: the worker ended normally, not at its point", point.what);
  ExpectCopiesGoAtRestart(copiesBefore, point.what);

  std::string report = ScratchFolder("vantorel-e2e-ended-report") + "\\report.txt";
  Process setup = StartInstaller({"VANTOREL_UNINSTALL_REPORT=" + report});
  if (point.finisher == kNothingLeft) {
    Step("%s: the next start says nothing and offers no Remove", point.what);
    HWND page = WaitPage(setup, kModePage);
    if (FindMessageBox(setup, kTellCaption)) Fail("%s: the installer says something", point.what);
    ExpectEnabled(page, IDC_MODE_REMOVE, false);
  } else {
    Step("%s: the next start says that a Remove was ended", point.what);
    HWND box = WaitMessageBox(setup, kTellCaption);
    if (MessageBoxText(box) != kRemoveUnfinished)
      Fail("%s: the installer says \"%s\", expected \"%s\"", point.what, MessageBoxText(box).c_str(), kRemoveUnfinished);
    PressMessageBoxButton(box, IDOK);
    FinishRemove(setup, point, folders, report);
  }
  ExpectRemoved(folders, point.what);
  ExpectCopiesGoAtRestart(copiesBefore, point.what);
}

// ---------------------------------------------------------------- runs that meet

// The lock the programs that change an installation take, held by the
// driver as a working uninstaller (or installer) would hold it.
class HeldRunLock {
 public:
  HeldRunLock() {
    lock_ = CreateMutexW(NULL, FALSE, L"Global\\VantorelInstallationRun");
    if (!lock_ || WaitForSingleObject(lock_, 0) != WAIT_OBJECT_0) Fail("cannot take the run lock");
  }
  ~HeldRunLock() {
    ReleaseMutex(lock_);
    CloseHandle(lock_);
  }

 private:
  HANDLE lock_;
};

const char kOtherProgram[] =
    "Сейчас Vantorel изменяет другая программа (его установка или удаление). Дождитесь окончания её работы и "
    "запустите установщик снова. Ничего не изменено.";
const char kUninstallerBusy[] =
    "Сейчас Vantorel изменяет другая программа (его удаление или установка). Дождитесь окончания её работы. "
    "Ничего не удалено.";
const char kRepairGone[] =
    "Vantorel больше не установлен в этой папке (его удалили, пока было открыто окно установщика), "
    "восстанавливать нечего. Ничего не изменено:";
const char kUserCopies[] =
    "Готово. Рабочие файлы, которые были изменены после установки, сохранены рядом с восстановленными:";

// An installation in the scenario's folders, both shortcuts, removed when
// the scenario ends (uninstallers it left running ended first).
Folders InstalledForScenario(const char* what) {
  RequireNoInstallation();
  Folders folders = ScratchInstallation();
  DeferRemoveInstallation(folders.installDir, folders.workDir);
  Defer([] { EndProcessesMatching(IsUninstaller); });
  Step("%s: the installation", what);
  InstallThroughPages({folders.installDir, folders.workDir, true, true, false}, {});
  return folders;
}

struct QuietRun {
  DWORD code;
  std::string report;
};

// Uninstall.exe /quiet, to its end and its worker's: its exit code and report.
QuietRun RemoveQuietly(const std::string& uninstaller) {
  QuietRun run;
  std::string report = ScratchFolder("vantorel-e2e-quiet") + "\\report.txt";
  Process starter = StartProgram(uninstaller, {"VANTOREL_UNINSTALL_REPORT=" + report}, "", "/quiet");
  run.code = starter.WaitExit(kRunMs);
  if (!WaitForFile(report, kRunMs)) Fail("%s /quiet wrote no report", uninstaller.c_str());
  if (!WaitNoProcessMatching(IsUninstaller, kRunMs)) Fail("the uninstaller's worker does not end");
  run.report = ReadWholeFile(report);
  return run;
}

// A second uninstaller, or a Repair, while another program changes the
// installation: refused with a text that says so, and nothing changed.
void RefusedWhileAnotherChanges() {
  Folders folders = InstalledForScenario("one program at a time");
  Image before = TakeImage(folders.root);
  {
    HeldRunLock held;
    Step("the uninstaller while another holds the lock");
    QuietRun run = RemoveQuietly(folders.installDir + "\\Uninstall.exe");
    if (run.code != 5) Fail("the uninstaller ended with %lu, expected 5 (busy)", run.code);
    if (run.report != "exit=5\r\n" + std::string(kUninstallerBusy) + "\r\n") Fail("its report reads \"%s\"", run.report.c_str());
    ExpectImage(before, TakeImage(folders.root), "an uninstaller refused");

    Step("a Repair while another holds the lock");
    Process setup = StartInstaller();
    HWND progressPage = GoOnToProgress(setup, FillFolderPage(setup, kRepair, folders));
    HWND box = WaitMessageBox(setup, "Ошибка", kRunMs);
    if (MessageBoxText(box) != kOtherProgram) Fail("the Repair says \"%s\"", MessageBoxText(box).c_str());
    PressMessageBoxButton(box, IDOK);
    Click(progressPage, IDC_PROGRESS_BUTTON);
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with 0");
    ExpectImage(before, TakeImage(folders.root), "a Repair refused");
  }
  Step("the uninstaller once the lock is free");
  QuietRun run = RemoveQuietly(folders.installDir + "\\Uninstall.exe");
  if (run.code != 0) Fail("the uninstaller ended with %lu: %s", run.code, run.report.c_str());
  ExpectRemoved(folders, "removed");
}

// Two uninstallers started at once: they exclude each other, one removes
// the installation, and the other says that another program is at it, that
// there is nothing to remove, or (when the first left it the original
// Uninstall.exe that the second ran from) finishes. Whatever their order,
// nothing is left, and neither says that something stayed.
void TwoUninstallersAtOnce() {
  Folders folders = InstalledForScenario("two uninstallers");
  std::string uninstaller = folders.installDir + "\\Uninstall.exe";
  std::string reports = ScratchFolder("vantorel-e2e-two");
  Step("start two uninstallers at once");
  Process first = StartProgram(uninstaller, {"VANTOREL_UNINSTALL_REPORT=" + reports + "\\1.txt"}, "", "/quiet");
  Process second = StartProgram(uninstaller, {"VANTOREL_UNINSTALL_REPORT=" + reports + "\\2.txt"}, "", "/quiet");
  DWORD codes[] = {first.WaitExit(kRunMs), second.WaitExit(kRunMs)};
  if (!WaitNoProcessMatching(IsUninstaller, kRunMs)) Fail("an uninstaller does not end");
  for (DWORD code : codes)
    if (code != 0 && code != 2 && code != 5) Fail("the uninstallers ended with %lu and %lu", codes[0], codes[1]);
  if (codes[0] != 0 && codes[1] != 0) Fail("neither uninstaller removed: %lu and %lu", codes[0], codes[1]);
  ExpectRemoved(folders, "two uninstallers");
}

// The installation is removed while the installer's pages are open for its
// Repair: the Repair refuses when it begins writing, and writes nothing.
void RepairOfAnInstallationRemovedMeanwhile() {
  Folders folders = InstalledForScenario("a Repair of a removed installation");
  Process setup = StartInstaller();
  HWND folderPage = FillFolderPage(setup, kRepair, folders);
  // As an uninstaller of another session would, which the guard of this
  // session does not keep out.
  Step("remove the installation meanwhile");
  RemoveRegistrationAndShortcuts();
  for (const std::string& folder : {folders.installDir, folders.workDir})
    if (!RemoveTree(folder)) Fail("cannot remove %s", folder.c_str());
  Image before = TakeImage(folders.root);
  HWND progressPage = GoOnToProgress(setup, folderPage);
  HWND box = WaitMessageBox(setup, "Ошибка", kRunMs);
  std::string expected = std::string(kRepairGone) + "\n" + folders.installDir;
  if (MessageBoxText(box) != expected) Fail("the Repair says \"%s\", expected \"%s\"", MessageBoxText(box).c_str(), expected.c_str());
  PressMessageBoxButton(box, IDOK);
  Click(progressPage, IDC_PROGRESS_BUTTON);
  if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with 0");
  ExpectImage(before, TakeImage(folders.root), "the Repair refused");
}

// Remove with the installation's files there but its Uninstall.exe gone:
// the installer removes what the log names, as the uninstaller would.
void RemoveWithOnlyTheUninstallerMissing() {
  Folders folders = InstalledForScenario("the uninstaller missing");
  if (!DeleteFileIfAny(folders.installDir + "\\Uninstall.exe")) Fail("cannot delete Uninstall.exe");
  Process setup = StartInstaller();
  HWND page = WaitPage(setup, kModePage);
  ChooseMode(page, IDC_MODE_REMOVE);
  HWND question = WaitMessageBox(setup, kNoUninstallerCaption);
  std::string expected = "Программа удаления Vantorel не найдена в папке:\n" + folders.installDir +
                         "\n\nУдалить Vantorel по записи об установке (файлы, которые записала установка, её рабочие "
                         "данные, ярлыки, типы файлов и запись в списке программ)?";
  if (MessageBoxText(question) != expected) Fail("the installer asks \"%s\"", MessageBoxText(question).c_str());
  PressMessageBoxButton(question, IDYES);
  ExpectRemovedWithoutAWord(setup, "removed without its uninstaller");
  ExpectRemoved(folders, "removed without its uninstaller");
}

// A work file the user changed survives a Repair beside the payload's
// version, which the Repair puts back; the page's last line names it. A
// Repair that finds it unchanged keeps no copy.
void UsersWorkDataSurvivesRepair() {
  Folders folders = InstalledForScenario("the user's work data");
  std::string work = folders.workDir + "\\workdir\\serviceinfo";
  const std::string mine = "serviceinfo = mine.example\r\nsitesinfo = mine-site.example:80\r\n";
  WriteWholeFile(work, mine);
  for (int repair = 1; repair <= 2; ++repair) {
    Step("Repair %d", repair);
    Process setup = StartInstaller();
    HWND progressPage = GoOnToProgress(setup, FillFolderPage(setup, kRepair, folders));
    WaitDone(setup, progressPage);
    std::string last = Text(progressPage, IDC_PROGRESS_FILE_PATH);
    std::string named = std::string(kUserCopies) + "\n" + work + ".user-copy";
    if (repair == 1 && last != named) Fail("the page's last line reads \"%s\", expected \"%s\"", last.c_str(), named.c_str());
    if (repair == 2 && last.find(".user-copy") != std::string::npos) Fail("the second Repair names a copy: %s", last.c_str());
    Finish(setup, progressPage, false);
    ExpectPayloadInstalled(folders.installDir, folders.workDir);
    if (ReadWholeFile(work + ".user-copy") != mine) Fail("the user's copy does not hold the user's lines");
    if (FileExists(work + ".user-copy2")) Fail("a second copy was made of an unchanged file");
  }
}

// Run leaves its files, Uninstall.exe among them, below TEMP: that
// uninstaller says there is nothing to remove, and removes nothing.
void RunsUninstallerRemovesNothing() {
  RequireNoInstallation();
  std::string runDir = EnvironmentValue("TEMP") + "\\Orvelstane\\Vantorel_Temp";
  std::string created = FirstMissingFolder(runDir);
  if (created.empty()) Fail("%s exists before the scenario", runDir.c_str());
  Defer([created] {
    EndRunningApplications();
    for (int attempt = 0; attempt < 50 && !RemoveTree(created); ++attempt) Sleep(100);
  });
  Process setup = StartInstaller(ApplicationReportEnvironment(ScratchFolder("vantorel-e2e-run") + "\\report.txt"));
  HWND page = WaitPage(setup, kModePage);
  ChooseMode(page, IDC_MODE_RUN);
  if (setup.WaitExit(kRunMs) != 0) Fail("the installer did not end with 0 after Run");
  EndRunningApplications();
  std::vector<std::string> before = ListFilesBeneath(runDir);
  Step("Run's Uninstall.exe");
  QuietRun run = RemoveQuietly(runDir + "\\Uninstall.exe");
  std::string expected = "exit=2\r\nПапка\r\n" + runDir +
                         "\r\nзаписана при запуске Vantorel без установки, установленного Vantorel в ней нет: удалять "
                         "нечего.\r\n";
  if (run.code != 2 || run.report != expected) Fail("it ended with %lu: \"%s\"", run.code, run.report.c_str());
  if (ListFilesBeneath(runDir) != before) Fail("it changed the files of the run");
}

// One scenario a point, so that each starts from a clean prefix.
template <size_t N>
void EndedAt() {
  RunEndedByForce(kPoints[N]);
}

template <size_t N>
void RemoveEndedAt() {
  RemoveEndedByForce(kRemovePoints[N]);
}

template <size_t... N>
std::vector<Scenario> EveryPoint(std::index_sequence<N...>) {
  return {Scenario{kPoints[N].scenario, EndedAt<N>}...};
}

template <size_t... N>
std::vector<Scenario> EveryRemovePoint(std::index_sequence<N...>) {
  return {Scenario{kRemovePoints[N].scenario, RemoveEndedAt<N>}...};
}

}  // namespace

std::vector<Scenario> EndedScenarios() {
  std::vector<Scenario> all = EveryPoint(std::make_index_sequence<sizeof kPoints / sizeof kPoints[0]>());
  for (const Scenario& scenario :
       EveryRemovePoint(std::make_index_sequence<sizeof kRemovePoints / sizeof kRemovePoints[0]>()))
    all.push_back(scenario);
  for (const Scenario& scenario : std::vector<Scenario>{
           {"ended.refused_while_another_program_changes_it", RefusedWhileAnotherChanges},
           {"ended.two_uninstallers_at_once", TwoUninstallersAtOnce},
           {"ended.repair_of_an_installation_removed_meanwhile", RepairOfAnInstallationRemovedMeanwhile},
           {"ended.remove_with_only_the_uninstaller_missing", RemoveWithOnlyTheUninstallerMissing},
           {"ended.users_work_data_survives_repair", UsersWorkDataSurvivesRepair},
           {"ended.runs_uninstaller_removes_nothing", RunsUninstallerRemovesNothing},
       })
    all.push_back(scenario);
  return all;
}
