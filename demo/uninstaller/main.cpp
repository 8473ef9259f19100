// Uninstall.exe, the uninstaller of the demo payload. It removes exactly what
// an installation of Vantorel wrote and nothing else, by the installation's
// record (integration/removal.h):
//   - every file of both payload containers, by the list that the build
//     embeds (file_list.h) and the installation log of every run that stood,
//     beneath the install folder and the work folder (found through the
//     "workpath" file; not one that is a drive's root, the Windows folder,
//     or another than the log's), the kept files a run ended by force left
//     beside them, and then "workpath" and the log;
//   - the two shortcuts that the uninstall entry records, if they are
//     Vantorel.lnk in a shortcut folder, and the programs-menu folder
//     "Orvelstane" when that leaves it empty;
//   - our file-type values, as far as they still point at this
//     installation, with what another program had there put back;
//   - the original Uninstall.exe, "workpath" and the log;
//   - then every folder that this left empty, deepest first (a file that the
//     installation did not write, a user's, stays, and so does its folder);
//   - the uninstall entry last, so that a Remove ended by force stays listed.
// Before it changes anything the worker takes the run lock (one program at a
// time changes an installation: a second uninstaller, or an installer's
// Repair, is refused while it works), schedules its own copy for deletion
// at the next restart, and begins a Remove in the run journal
// (payload/run_journal.h): a Remove ended by force anywhere is finished by
// the next one, which takes the work folder from that record when
// "workpath" is gone already. At every start the uninstaller first settles
// a run that an installer did not end (an Install or Repair is undone) and
// says so in a line.
// Nothing is deleted through a link (a junction, a symbolic link): what
// lies behind one stays, and the final message names it.
// How it gets rid of its own file is told in relocation.h.
//
// When something cannot be removed (a file in use), the rest is removed all
// the same, the final message lists what stayed, and the uninstaller, the
// "workpath" file and the uninstall entry are kept, so that a second run can
// finish the work once the files are free.
//
// Command line: none for normal use. For tests, /quiet answers the question
// with Yes and shows no message; the result is then the exit code:
//   0  everything the installation wrote is gone
//   1  something stayed (listed in the final text)
//   2  no installation found beside Uninstall.exe; nothing changed
//   3  the uninstaller itself failed (damaged file list, no copy in the
//      temporary folder); nothing changed
//   4  the user answered No; nothing changed
//   5  the installer, or another uninstaller, runs (shell/instance_guard.h),
//      or another program is changing the installation now; nothing changed
// With /quiet the code arrives before the worker deletes the original
// Uninstall.exe and the folders (it waits for the starter to end first), so
// a caller waits for the original file to go. When the environment variable
// VANTOREL_UNINSTALL_REPORT names a file, each run ends by writing
// "exit=<code>" and the final text into it (code page 1251), the worker only
// after its very last step.
#include <windows.h>

#include <string>
#include <vector>

#include "demo/common/command_line.h"
#include "demo/common/install_paths.h"
#include "demo/uninstaller/file_list.h"
#include "demo/uninstaller/relocation.h"
#include "demo/uninstaller/removal.h"
#include "integration/installation_record.h"
#include "integration/removal.h"
#include "payload/run_journal.h"
#include "payload/test_end.h"
#include "shell/dll_loading.h"
#include "shell/instance_guard.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/system_info.h"

namespace {

const char kCaption[] = "Удаление Vantorel";
const char kQuestion[] = "Удалить Vantorel и все его компоненты?";
const char kDone[] = "Vantorel удалён с компьютера.";
const char kResumeQuestion[] = "Удаление Vantorel было прервано. Закончить его?";
const char kBusyText[] =
    "Сейчас Vantorel изменяет другая программа (его удаление или установка). Дождитесь окончания её работы. "
    "Ничего не удалено.";
const size_t kListedAtMost = 15;  // lines of a list in a message box

typedef std::vector<std::string> TextList;

enum ExitCode { kRemoved = 0, kSomethingStayed = 1, kNotFound = 2, kSelfFailed = 3, kDeclined = 4, kBusy = 5 };

// The installer that started this one ends right after; anything longer is
// another program at work.
const DWORD kGuardWaitMs = 5000;

// Written next to the report first and then moved over it, so that a test
// polling for the report never reads half of it.
void WriteReport(DWORD code, const std::string& text) {
  char path[MAX_PATH];
  DWORD length = GetEnvironmentVariable1251("VANTOREL_UNINSTALL_REPORT", path, sizeof(path));
  if (length == 0 || length >= sizeof(path)) return;
  std::string partial = std::string(path) + ".part";
  HANDLE file = CreateFile1251(partial.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  std::string content = "exit=" + std::to_string(static_cast<unsigned long>(code)) + "\r\n" + text + "\r\n";
  DWORD written = 0;
  WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, NULL);
  CloseHandle(file);
  MoveFileEx1251(partial.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

int Finish(DWORD code, const std::string& text, bool quiet, UINT icon) {
  WriteReport(code, text);
  if (!quiet) MessageBox1251(NULL, text.c_str(), kCaption, MB_OK | icon | MB_SETFOREGROUND);
  return static_cast<int>(code);
}

std::string ListLines(const TextList& lines) { return ListedLines(lines, kListedAtMost); }

std::string NotFoundText(const char* exePath, const RecordedInstallation& installation) {
  char folder[MAX_PATH];
  ParentFolder(exePath, folder);
  // Run without installing leaves its files, this uninstaller among them,
  // in a folder of its own: they are no installation.
  if (installation.runFolder)
    return std::string("Папка\r\n") + folder +
           "\r\nзаписана при запуске Vantorel без установки, установленного Vantorel в ней нет: удалять нечего.";
  return std::string("В папке\r\n") + folder + "\r\nнет установленного Vantorel: удалять нечего.";
}

// A Remove of this folder that was ended by force: its work folder as the
// run recorded it (empty when there is none).
std::string WorkFolderOfUnfinishedRemove(const char* exePath) {
  UnfinishedRun run;
  FindUnfinishedRun(Is64BitSystem(), &run);
  char folder[MAX_PATH];
  ParentFolder(exePath, folder);
  if (!run.found || run.kind != kRunRemove ||
      !SameRecordFolder(LongFolderForm(run.installDir).c_str(), LongFolderForm(folder).c_str()))
    return std::string();
  // An unknown work folder is recorded as empty; the install folder then
  // stands for it, which the work folder rules check as any other.
  return run.workDir[0] ? run.workDir : std::string(folder);
}

// Before anything is asked: a run that another program did not end. An
// Install or Repair is undone (or finished, when it had stood) and the user
// told in a line; a Remove is finished by this one. False when another
// program is changing the installation right now.
bool SettleRunAtStart(bool quiet) {
  if (!TakeRunLock()) return false;
  UnfinishedRun run;
  FindUnfinishedRun(Is64BitSystem(), &run);
  char unrestored[1000];
  SettleOutcome outcome = SettleUnfinishedRun(run, Is64BitSystem(), unrestored, sizeof unrestored);
  ReleaseRunLock();
  const char* told = run.found && run.kind != kRunRemove ? SettledRunText(run.kind, outcome) : NULL;
  if (told && !quiet) {
    std::string text = told;
    if (outcome == kSettleFailed) text += std::string("\r\n") + unrestored;
    MessageBox1251(NULL, text.c_str(), kCaption, MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
  }
  return true;
}

// The starter: the Uninstall.exe in the install folder.
int RunStarter(bool quiet) {
  char exePath[MAX_PATH];
  DWORD length = GetModuleFileName1251(NULL, exePath, sizeof(exePath));
  if (length == 0 || length >= sizeof(exePath)) {
    return Finish(kSelfFailed, "Не удалось определить путь программы удаления.", quiet, MB_ICONERROR);
  }
  // Started through a short (8.3) path, the folder would not match the
  // entry's "InstallLocation", which holds the long form.
  char longPath[MAX_PATH];
  length = GetLongPathName1251(exePath, longPath, sizeof(longPath));
  if (length > 0 && length < sizeof(longPath)) CopyPath(exePath, longPath);
  if (!TakeInstanceGuard(kGuardWaitMs)) return Finish(kBusy, kAnotherProgramRunsText, quiet, MB_ICONWARNING);
  char ownFolder[MAX_PATH];
  ParentFolder(exePath, ownFolder);
  if (!SettleRunAtStart(quiet)) return Finish(kBusy, kBusyText, quiet, MB_ICONWARNING);
  std::string resumedWorkDir = WorkFolderOfUnfinishedRemove(exePath);
  RecordedInstallation installation;
  if (!ReadRecordedInstallation(ownFolder, &installation, resumedWorkDir.c_str())) {
    return Finish(kNotFound, NotFoundText(exePath, installation), quiet, MB_ICONWARNING);
  }
  const char* question = resumedWorkDir.empty() ? kQuestion : kResumeQuestion;
  if (!quiet && MessageBox1251(NULL, question, kCaption, MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) != IDYES) {
    WriteReport(kDeclined, "Удаление отменено.");
    return kDeclined;
  }
  HANDLE resultPipe = NULL;
  wchar_t unspellableTemp[MAX_PATH];
  if (!StartWorkerCopy(exePath, quiet, &resultPipe, unspellableTemp)) {
    if (unspellableTemp[0]) {
      // Named exactly, as the system has it: the report, in 1251, cannot.
      const char text[] =
          "Не удалось начать удаление: в имени временной папки есть символы, которых нет в кодировке Windows "
          "(1251). Ничего не удалено. Временная папка:";
      WriteReport(kSelfFailed, text);
      if (!quiet) MessageBoxNaming1251(NULL, text, unspellableTemp, kCaption, MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
      return kSelfFailed;
    }
    return Finish(kSelfFailed,
                  "Не удалось начать удаление: программу удаления не удалось скопировать во временную папку "
                  "и запустить оттуда. Ничего не удалено.",
                  quiet, MB_ICONERROR);
  }
  // The worker takes the guard over, shows the final message and writes the
  // report.
  ReleaseInstanceGuard();
  return quiet ? static_cast<int>(ReceiveWorkerResult(resultPipe, kSelfFailed)) : 0;
}

// The worker: the copy in the temporary folder.
int RunWorker(WorkerArguments* arguments) {
  bool quiet = arguments->quiet;
  // First of all: however this worker ends, its copy goes at the next restart.
  ScheduleOwnDeletion();
  if (!TakeInstanceGuard(kGuardWaitMs)) {
    SendWorkerResult(&arguments->resultPipe, kBusy);
    return Finish(kBusy, kAnotherProgramRunsText, quiet, MB_ICONWARNING);
  }
  // One program at a time changes the installation; the lock is held until
  // this process ends.
  if (!TakeRunLock()) {
    SendWorkerResult(&arguments->resultPipe, kBusy);
    return Finish(kBusy, kBusyText, quiet, MB_ICONWARNING);
  }
  char ownFolder[MAX_PATH];
  ParentFolder(arguments->originalExe, ownFolder);
  std::string resumedWorkDir = WorkFolderOfUnfinishedRemove(arguments->originalExe);
  RecordedInstallation installation;
  if (!ReadRecordedInstallation(ownFolder, &installation, resumedWorkDir.c_str())) {
    SendWorkerResult(&arguments->resultPipe, kNotFound);
    return Finish(kNotFound, NotFoundText(arguments->originalExe, installation), quiet, MB_ICONWARNING);
  }
  std::vector<ListedFile> files;
  if (!LoadFileList(&files)) {
    SendWorkerResult(&arguments->resultPipe, kSelfFailed);
    return Finish(kSelfFailed, "Программа удаления повреждена: в ней нет списка файлов Vantorel. Ничего не удалено.",
                  quiet, MB_ICONERROR);
  }
  // Recorded before the first deletion: a Remove ended by force anywhere
  // from here on is finished by the next one.
  if (!BeginRun(kRunRemove, installation.installDir.c_str(), installation.workDir.c_str(), Is64BitSystem())) {
    SendWorkerResult(&arguments->resultPipe, kSelfFailed);
    return Finish(kSelfFailed,
                  "Не удалось записать журнал удаления в папку программы или в реестр. Ничего не удалено.", quiet,
                  MB_ICONERROR);
  }

  // Every version's files: the list of this payload and the log of every
  // run that stood.
  const char* installDir = installation.installDir.c_str();
  const char* workDir = installation.workDir.c_str();
  RemovalPlan plan = PlanRemoval(files, installation.hasLog ? &installation.log : NULL, workDir[0] != 0);
  RemovalReport report;
  // Still running until this worker has finished everything else.
  RemoveInstallation(installation, plan, arguments->originalExe, &report);
  // When something stayed, what a second run needs to find this
  // installation stays too: the uninstaller, workpath, the log, the entry.
  bool keepUninstaller = !report.failures.empty();
  std::string workFolderText = WorkFolderNotes(installation, kListedAtMost);
  bool complete = report.failures.empty() && report.links.empty() && workFolderText.empty();
  SendWorkerResult(&arguments->resultPipe, complete ? kRemoved : kSomethingStayed);

  if (!keepUninstaller) {
    WaitForStarterEnd(arguments->starter);
    RecordDeletion(arguments->originalExe);
    if (!DeleteFileWhenReleased(arguments->originalExe)) report.failures.push_back(arguments->originalExe);
    NoteChangeForTest();
  }
  FinishRemoval(installation, plan, Is64BitSystem(), &report);

  std::string text;
  if (report.failures.empty()) {
    text = kDone;
    if (!workFolderText.empty()) text += "\r\n\r\n" + workFolderText;
    if (!report.links.empty()) {
      text += "\r\n\r\nНе пройдены ссылки на другие папки (точки повторной обработки), которые создал не "
              "установщик; то, что за ними, не удалено:" + ListLines(report.links);
    }
    TextList stayed;
    if (FolderExists(installDir)) stayed.push_back(installDir);
    if (workDir[0] && !SameRecordFolder(workDir, installDir) && FolderExists(workDir)) stayed.push_back(workDir);
    for (const EarlierWorkPlan& earlier : plan.earlierWork)
      if (FolderExists(earlier.folder.c_str())) stayed.push_back(earlier.folder);
    if (!stayed.empty()) {
      text += "\r\n\r\nНе удалены папки, в которых есть файлы, не относящиеся к Vantorel:" + ListLines(stayed);
    }
  } else {
    text = "Vantorel удалён не полностью. Не удалось удалить:" + ListLines(report.failures);
    if (!report.links.empty()) text += "\r\n\r\nНе пройдены ссылки (точки повторной обработки):" + ListLines(report.links);
    if (keepUninstaller) {
      text += std::string("\r\n\r\nЗакройте программы, которые могут использовать эти файлы, и запустите "
                          "удаление ещё раз. Программа удаления оставлена в папке:\r\n") +
              installDir;
    } else {
      text += "\r\n\r\nУдалите их вручную.";
    }
  }
  DWORD code = complete && report.failures.empty() ? kRemoved : kSomethingStayed;
  return Finish(code, text, quiet, code == kRemoved ? MB_ICONINFORMATION : MB_ICONWARNING);
}

}  // namespace

// A test build (never the one in the payload) restricts the DLL search the
// way systems without SetDefaultDllDirectories must, so that Wine can show it.
#ifdef VANTOREL_TEST_PRELOAD_ONLY
const bool kAllowDefaultDllDirectories = false;
#else
const bool kAllowDefaultDllDirectories = true;
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Elevated, started from the install folder or from its copy: before
  // anything can load a DLL by name.
  RestrictDllSearch(kAllowDefaultDllDirectories);
  std::string commandLine = OwnCommandLine();
  WorkerArguments worker;
  if (ParseWorkerArguments(commandLine.c_str(), &worker)) return RunWorker(&worker);

  bool quiet = false;
  std::vector<std::string> parts = SplitCommandLine(commandLine.c_str());
  for (size_t i = 1; i < parts.size(); ++i) {
    if (SameNames1251(parts[i].c_str(), "/quiet")) quiet = true;
  }
  return RunStarter(quiet);
}
