// Remove through the installer with the payload's real Uninstall.exe, and
// the two other ways the payload's Vantorel.exe gets started: by the Run
// action from the temporary folder, and by the shell through the .qvp
// association of an installation.
//
// The installer starts Uninstall.exe without arguments, so the uninstaller
// asks its question and shows its final message like it does for a user;
// the scenarios answer both boxes. Its two processes (the starter in the
// install folder and the worker copy in the temporary folder) are not the
// driver's children, so they are found by their windows.
//
// What an installation wrote is taken from the build's list of installed
// files (the same list that Uninstall.exe embeds), named by the environment
// variable VANTOREL_E2E_FILE_LIST: lines "A\t<path>" beneath the install
// folder and "W\t<path>" beneath the work folder.
#include <windows.h>
#include <shellapi.h>
#include <string.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/support/dialogs.h"

namespace {

// Everything an installation writes beneath HKEY_CLASSES_ROOT lies in these.
const char* const kFileTypeRoots[] = {".qvp", "qvl", "Applications\\Vantorel.exe"};
const char kRunFolderSuffix[] = "\\Orvelstane\\Vantorel_Temp";

// The uninstaller's texts.
const char kUninstallCaption[] = "Удаление Vantorel";
const char kQuestion[] = "Удалить Vantorel и все его компоненты?";
const char kDone[] = "Vantorel удалён с компьютера.";
const char kFoldersKept[] = "Не удалены папки, в которых есть файлы, не относящиеся к Vantorel:";
const char kWorkerCopyPrefix[] = "VantorelUninstall-";

const DWORD kWorkMs = 60000;  // an installation run or an uninstallation
const REGSAM kBothViews[] = {kView64, kView32};

// ---------------------------------------------------------------- paths and lists

// Empty when the variable is not set.
std::string OptionalEnvironment(const char* name) {
  char value[32768];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool SamePath(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

struct ListedFile {
  bool inWorkFolder;
  std::string relativePath;  // e.g. "docs\guide.txt"
};

const std::vector<ListedFile>& InstalledFiles() {
  static std::vector<ListedFile> files;
  if (!files.empty()) return files;
  std::string path = OptionalEnvironment("VANTOREL_E2E_FILE_LIST");
  if (path.empty()) Fail("VANTOREL_E2E_FILE_LIST does not name the build's list of installed files");
  std::string text = ReadWholeFile(WindowsPath(path));
  size_t lineNumber = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    if (line.size() < 3 || (line[0] != 'A' && line[0] != 'W') || line[1] != '\t')
      Fail("line %u of %s is not \"A\\t<path>\" or \"W\\t<path>\": \"%s\"", (unsigned)lineNumber, path.c_str(),
           line.c_str());
    files.push_back({line[0] == 'W', line.substr(2)});
  }
  if (files.empty()) Fail("%s lists no file", path.c_str());
  return files;
}

// ---------------------------------------------------------------- other processes

std::vector<DWORD> ProcessesMatching(bool (*match)(const char* exeName)) {
  std::vector<DWORD> found;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID != GetCurrentProcessId() && match(entry.szExeFile)) found.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return found;
}

bool IsApplication(const char* exeName) { return _stricmp(exeName, "Vantorel.exe") == 0; }

bool IsUninstaller(const char* exeName) {
  return _stricmp(exeName, "Uninstall.exe") == 0 ||
         _strnicmp(exeName, kWorkerCopyPrefix, sizeof kWorkerCopyPrefix - 1) == 0;
}

// Ends what a failed scenario left running in the prefix: only programs of
// the payload, which nothing else in a test prefix runs.
void EndProcessesMatching(bool (*match)(const char* exeName)) {
  for (DWORD id : ProcessesMatching(match)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    TerminateProcess(process, 0xDEAD);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

bool WaitNoProcessMatching(bool (*match)(const char* exeName), DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!ProcessesMatching(match).empty()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

// A process that the scenario did not start but waits for. Its handle is
// closed, and the process ended if it still runs, when the scenario ends.
class ForeignProcess {
 public:
  ForeignProcess(DWORD id, const char* what) : id_(id), what_(what) {
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id);
    if (!handle) Fail("cannot open %s (process %lu, error %lu)", what, id, GetLastError());
    handle_ = std::shared_ptr<void>(handle, [](HANDLE h) {
      if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
        TerminateProcess(h, 0xDEAD);
        WaitForSingleObject(h, 5000);
      }
      CloseHandle(h);
    });
    std::shared_ptr<void> kept = handle_;
    Defer([kept]() mutable { kept.reset(); });
  }

  DWORD id() const { return id_; }

  std::string ImagePath() const {
    char path[MAX_PATH] = "";
    DWORD size = sizeof path;
    if (!QueryFullProcessImageNameA(handle_.get(), 0, path, &size)) return "<unknown>";
    return path;
  }

  DWORD WaitExit(DWORD timeoutMs) const {
    if (WaitForSingleObject(handle_.get(), timeoutMs) != WAIT_OBJECT_0)
      Fail("%s (process %lu) still runs after %lu ms", what_, id_, timeoutMs);
    DWORD code = 0;
    GetExitCodeProcess(handle_.get(), &code);
    return code;
  }

 private:
  DWORD id_;
  const char* what_;
  std::shared_ptr<void> handle_;
};

DialogQuery ForeignBox(const char* caption, DWORD notProcess) {
  DialogQuery query;
  query.notProcess = notProcess;
  query.caption = caption;
  query.controlId = kMessageBoxTextId;
  return query;
}

// A visible message box with this caption from any process but notProcess
// (the driver shows none); *process receives its owner.
HWND WaitForeignMessageBox(const char* caption, DWORD notProcess, DWORD timeoutMs, DWORD* process) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = FindVisibleDialog(ForeignBox(caption, notProcess), process)) return found;
    if (GetTickCount() - start > timeoutMs) Fail("no message box \"%s\" after %lu ms", caption, timeoutMs);
    Sleep(20);
  }
}

bool AnyForeignMessageBox(const char* caption) { return FindVisibleDialog(ForeignBox(caption, 0)) != NULL; }

// The uninstaller's copies of itself: "Uninstall.exe" in the folders of
// their own that the starters made below the folder GetTempPath names.
std::vector<std::string> WorkerCopies() {
  std::vector<std::string> copies;
  char tempPath[MAX_PATH] = "";
  DWORD length = GetTempPathA(MAX_PATH, tempPath);
  if (length == 0 || length >= MAX_PATH) Fail("no temporary folder");
  std::string temp(tempPath, length - 1);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((temp + "\\" + kWorkerCopyPrefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return copies;
  do {
    std::string copy = temp + "\\" + found.cFileName + "\\Uninstall.exe";
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && FileExists(copy)) copies.push_back(copy);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return copies;
}

// ---------------------------------------------------------------- the application's report

std::string ReportValue(const std::map<std::string, std::string>& report, const char* key) {
  auto it = report.find(key);
  return it == report.end() ? std::string("<no line>") : it->second;
}

// The report, once the Vantorel.exe that wrote it has ended by itself
// (VANTOREL_APP_EXIT), so that nothing of it still holds the folders.
std::map<std::string, std::string> ApplicationReportAfterItsEnd(const std::string& reportPath) {
  std::map<std::string, std::string> report = WaitApplicationReport(reportPath);
  if (!WaitNoProcessMatching(IsApplication, kWaitMs)) Fail("Vantorel.exe still runs after its report");
  return report;
}

void ExpectReportValue(const std::map<std::string, std::string>& report, const char* key, const std::string& expected) {
  std::string seen = ReportValue(report, key);
  if (seen != expected) Fail("the application reports %s=\"%s\", expected \"%s\"", key, seen.c_str(), expected.c_str());
}

// The two host lines of the work data that the build packed.
void ExpectServiceInfoHosts(const std::map<std::string, std::string>& report) {
  std::string staged = ReadWholeFile(PayloadWorkFolder() + "\\workdir\\serviceinfo");
  size_t firstEnd = staged.find("\r\n");
  size_t secondEnd = firstEnd == std::string::npos ? std::string::npos : staged.find("\r\n", firstEnd + 2);
  if (secondEnd == std::string::npos) Fail("the staged serviceinfo has not two CR LF lines: \"%s\"", staged.c_str());
  ExpectReportValue(report, "host_line_1", staged.substr(0, firstEnd));
  ExpectReportValue(report, "host_line_2", staged.substr(firstEnd + 2, secondEnd - firstEnd - 2));
}

// ---------------------------------------------------------------- an installation

struct Installation {
  std::string installDir;
  std::string workDir;  // the install folder itself before Vista
  std::string desktopLink;
  std::string programsLink;
  std::string programsFolder;  // the maker's programs-menu folder; empty before Vista
  // The outermost folders that the run created (none of them existed
  // before); a full removal must leave nothing of them.
  std::vector<std::string> createdFolders;

  std::string InstallPath(const std::string& relative) const { return installDir + "\\" + relative; }
  std::string FilePath(const ListedFile& file) const {
    return (file.inWorkFolder ? workDir : installDir) + "\\" + file.relativePath;
  }
};

void ExpectNoRegistration(const char* when) {
  for (REGSAM view : kBothViews) {
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("HKLM\\%s exists in the %s %s", kUninstallKey, ViewName(view), when);
    for (const char* key : kFileTypeRoots)
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view)) Fail("HKCR\\%s exists in the %s %s", key, ViewName(view), when);
  }
}

void ExpectInstalled(const Installation& installation, const char* when) {
  for (const ListedFile& file : InstalledFiles())
    if (!FileExists(installation.FilePath(file))) Fail("%s is missing %s", installation.FilePath(file).c_str(), when);
  if (!FileExists(installation.InstallPath("workpath"))) Fail("no \"workpath\" file %s", when);
  for (const std::string& link : {installation.desktopLink, installation.programsLink})
    if (!FileExists(link)) Fail("the shortcut %s is missing %s", link.c_str(), when);
  if (!installation.programsFolder.empty() && !FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is missing %s", installation.programsFolder.c_str(), when);
  std::string location;
  if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kView64) ||
      location != installation.installDir)
    Fail("the uninstall entry does not name %s %s", installation.installDir.c_str(), when);
  for (const char* key : kFileTypeRoots)
    if (!RegKeyExists(HKEY_CLASSES_ROOT, key, kView64)) Fail("HKCR\\%s is missing %s", key, when);
}

// Install with the folders and shortcuts that the folder page offers, the
// application not started. Whatever of it is left is taken away when the
// scenario ends.
Installation InstallWithDefaults() {
  RequireNoInstallation();
  if (!ProcessesMatching(IsUninstaller).empty()) Fail("an uninstaller runs before the scenario");
  InstalledFiles();  // a broken list fails before anything is installed
  Installation installation;
  installation.installDir = DefaultInstallDir();
  installation.workDir = DefaultWorkDir();
  installation.desktopLink = DesktopShortcutPath();
  installation.programsLink = ProgramsShortcutPath();
  if (IsVistaOrLaterSystem()) installation.programsFolder = ParentOf(installation.programsLink);
  for (const std::string& folder : {installation.installDir, installation.workDir, installation.programsFolder}) {
    if (folder.empty()) continue;
    std::string missing = FirstMissingFolder(folder);
    if (missing.empty()) Fail("%s exists before the installation; the prefix is not clean", folder.c_str());
    if (std::find(installation.createdFolders.begin(), installation.createdFolders.end(), missing) ==
        installation.createdFolders.end())
      installation.createdFolders.push_back(missing);
  }
  DeferRemoveInstallation(installation.installDir, installation.workDir);
  // Runs before that: an uninstaller that a failed scenario left running
  // holds its files.
  Defer([] { EndProcessesMatching(IsUninstaller); });

  InstallThroughPages({"", "", true, true, false}, {});
  Step("the installation is complete");
  ExpectInstalled(installation, "after the installation");
  return installation;
}

// ---------------------------------------------------------------- Remove

struct Uninstallation {
  std::string reportPath;
  std::unique_ptr<ForeignProcess> starter;
};

// Starts the installer with the Remove action and waits for the question of
// the uninstaller it started. The installer must have ended by then: it
// does not wait for the uninstaller.
HWND ChooseRemove(const Installation& installation, Uninstallation* run) {
  run->reportPath = ScratchFolder("vantorel-e2e-uninstall") + "\\report.txt";
  Process setup = StartInstaller({"VANTOREL_UNINSTALL_REPORT=" + run->reportPath});
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  ExpectEnabled(page, IDC_MODE_REMOVE, true);
  Step("mark \"Удалить\" and press \"Далее >\"");
  Click(page, IDC_MODE_REMOVE);
  WaitChecked(page, IDC_MODE_REMOVE);
  Click(page, IDC_MODE_NEXT);
  Step("wait for the installer to end after Remove");
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu after Remove, expected 0", code);

  Step("wait for the uninstaller's question");
  DWORD starterId = 0;
  HWND question = WaitForeignMessageBox(kUninstallCaption, 0, kWaitMs, &starterId);
  run->starter.reset(new ForeignProcess(starterId, "the uninstaller"));
  std::string image = run->starter->ImagePath();
  if (!SamePath(image, installation.InstallPath("Uninstall.exe")))
    Fail("the question comes from %s, expected the installed %s", image.c_str(),
         installation.InstallPath("Uninstall.exe").c_str());
  std::string text = MessageBoxText(question);
  if (text != kQuestion) Fail("the uninstaller asks \"%s\"", text.c_str());
  if (MessageBoxButtons(question) != std::vector<int>{IDYES, IDNO}) Fail("the question has not Yes and No alone");
  return question;
}

// Answers Yes and the final message; returns the final text.
std::string AnswerYes(HWND question, Uninstallation* run) {
  Step("answer Yes");
  // The worker copy and its folder stay until a restart; the scenario takes
  // them away once the worker has ended (the handle's cleanup, deferred later,
  // runs first).
  std::set<std::string> copiesBefore;
  for (const std::string& copy : WorkerCopies()) copiesBefore.insert(copy);
  Defer([copiesBefore] {
    for (const std::string& copy : WorkerCopies()) {
      if (copiesBefore.count(copy)) continue;
      for (int attempt = 0; attempt < 50 && !DeleteFileIfAny(copy); ++attempt) Sleep(100);
      RemoveDirectoryA(ParentOf(copy).c_str());
    }
  });
  PressMessageBoxButton(question, IDYES);
  DWORD code = run->starter->WaitExit(kWaitMs);
  if (code != 0) Fail("the uninstaller's starter ended with exit code %lu after Yes, expected 0", code);

  Step("wait for the uninstaller's final message");
  DWORD workerId = 0;
  HWND done = WaitForeignMessageBox(kUninstallCaption, run->starter->id(), kWorkMs, &workerId);
  ForeignProcess worker(workerId, "the uninstaller's worker");
  std::string text = MessageBoxText(done);
  if (!FileExists(run->reportPath)) Fail("the uninstaller shows \"%s\" but wrote no report", text.c_str());
  std::string report = ReadWholeFile(run->reportPath);
  if (report != "exit=0\r\n" + text + "\r\n")
    Fail("the uninstaller's report reads \"%s\" beside the final message \"%s\"", report.c_str(), text.c_str());
  if (MessageBoxButtons(done) != std::vector<int>{IDOK}) Fail("the final message has not OK alone");
  Step("press OK on the final message");
  PressMessageBoxButton(done, IDOK);
  code = worker.WaitExit(kWaitMs);
  if (code != 0) Fail("the uninstaller's worker ended with exit code %lu, expected 0", code);
  return text;
}

void ExpectNoListedFile(const Installation& installation) {
  for (const ListedFile& file : InstalledFiles())
    if (FileExists(installation.FilePath(file))) Fail("%s is left", installation.FilePath(file).c_str());
  if (FileExists(installation.InstallPath("workpath"))) Fail("the \"workpath\" file is left");
}

void ExpectIntegrationGone(const Installation& installation) {
  for (const std::string& link : {installation.desktopLink, installation.programsLink})
    if (FileExists(link)) Fail("the shortcut %s is left", link.c_str());
  if (!installation.programsFolder.empty() && FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is left", installation.programsFolder.c_str());
  ExpectNoRegistration("after the removal");
}

void RemoveEverything() {
  Installation installation = InstallWithDefaults();
  Uninstallation run;
  HWND question = ChooseRemove(installation, &run);
  std::string text = AnswerYes(question, &run);
  if (text != kDone) Fail("the final message reads \"%s\", expected \"%s\"", text.c_str(), kDone);

  Step("nothing of the installation is left");
  ExpectNoListedFile(installation);
  ExpectIntegrationGone(installation);
  for (const std::string& folder : installation.createdFolders) {
    if (FolderExists(folder)) Fail("the folder %s, which the installation created, is left", folder.c_str());
    // What was there before the installation stays.
    if (!FolderExists(ParentOf(folder))) Fail("the folder %s, which was there before, is gone", ParentOf(folder).c_str());
  }
}

// A user's file beside the program and one in a folder of the work data:
// they and the folders that hold them stay, every other folder of the
// installation goes.
void RemoveKeepsUsersFiles() {
  Installation installation = InstallWithDefaults();
  const ListedFile* workFile = nullptr;
  for (const ListedFile& file : InstalledFiles())
    if (file.inWorkFolder && file.relativePath.find('\\') != std::string::npos) workFile = &file;
  if (!workFile) Fail("the list has no work data in a sub-folder of the work folder");
  std::string workSubFolder = ParentOf(installation.FilePath(*workFile));

  Step("leave a user's file in %s and one in %s", installation.installDir.c_str(), workSubFolder.c_str());
  static const struct {
    const char* name;
    const char* content;
  } kUsersFiles[] = {{"my notes.txt", "notes of the user\r\n"}, {"my settings.ini", "[user]\r\n"}};
  const std::string usersFiles[] = {installation.installDir + "\\" + kUsersFiles[0].name,
                                    workSubFolder + "\\" + kUsersFiles[1].name};
  for (int i = 0; i < 2; ++i) WriteWholeFile(usersFiles[i], kUsersFiles[i].content);

  Uninstallation run;
  HWND question = ChooseRemove(installation, &run);
  std::string text = AnswerYes(question, &run);
  // Before Vista the work folder is the install folder, listed once.
  std::string expectedText = std::string(kDone) + "\r\n\r\n" + kFoldersKept + "\r\n" + installation.installDir;
  if (!SamePath(installation.workDir, installation.installDir)) expectedText += "\r\n" + installation.workDir;
  if (text != expectedText) Fail("the final message reads \"%s\", expected \"%s\"", text.c_str(), expectedText.c_str());

  Step("the user's files stay with their folders");
  for (int i = 0; i < 2; ++i)
    if (!FileExists(usersFiles[i]) || ReadWholeFile(usersFiles[i]) != kUsersFiles[i].content)
      Fail("the user's file %s is gone or changed", usersFiles[i].c_str());

  Step("everything else goes");
  ExpectNoListedFile(installation);
  ExpectIntegrationGone(installation);
  // Every folder that the payload's files lie in, apart from those that hold
  // a user's file, is gone.
  std::set<std::string> kept = {installation.installDir, installation.workDir, workSubFolder};
  for (const ListedFile& file : InstalledFiles()) {
    for (std::string folder = ParentOf(installation.FilePath(file)); !kept.count(folder); folder = ParentOf(folder)) {
      if (FolderExists(folder)) Fail("the folder %s is left, and no user's file is in it", folder.c_str());
    }
  }
  for (const std::string& folder : kept)
    if (!FolderExists(folder)) Fail("the folder %s, which holds a user's file, is gone", folder.c_str());
}

void RemoveAnsweredNo() {
  Installation installation = InstallWithDefaults();
  size_t copiesBefore = WorkerCopies().size();
  Uninstallation run;
  HWND question = ChooseRemove(installation, &run);
  Step("answer No");
  PressMessageBoxButton(question, IDNO);
  DWORD code = run.starter->WaitExit(kWaitMs);
  if (code != 4) Fail("the uninstaller ended with exit code %lu after No, expected 4 (declined)", code);
  if (!FileExists(run.reportPath)) Fail("the uninstaller wrote no report after No");
  std::string report = ReadWholeFile(run.reportPath);
  if (report != "exit=4\r\nУдаление отменено.\r\n") Fail("the uninstaller's report after No reads \"%s\"", report.c_str());

  Step("nothing changed");
  if (AnyForeignMessageBox(kUninstallCaption)) Fail("a message of the uninstaller is shown after No");
  if (!ProcessesMatching(IsUninstaller).empty()) Fail("an uninstaller still runs after No");
  if (WorkerCopies().size() != copiesBefore) Fail("a worker copy was made in the temporary folder after No");
  ExpectInstalled(installation, "after No");
  if (!installation.programsFolder.empty() && !FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is gone after No", installation.programsFolder.c_str());
}

// ---------------------------------------------------------------- the application

void RunReportsTemporaryFolder() {
  RequireNoInstallation();
  std::string runDir = EnvironmentValue("TEMP") + kRunFolderSuffix;
  std::string created = FirstMissingFolder(runDir);
  if (created.empty()) Fail("%s exists before the scenario; the prefix is not clean", runDir.c_str());
  Defer([created] {
    EndRunningApplications();
    for (int attempt = 0; attempt < 50 && !RemoveTree(created); ++attempt) Sleep(100);
    if (FolderExists(created)) Fail("cannot remove %s", created.c_str());
  });
  std::string reportPath = ScratchFolder("vantorel-e2e-run") + "\\report.txt";

  Process setup = StartInstaller(ApplicationReportEnvironment(reportPath));
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("mark \"Запустить\" and press \"Далее >\"");
  Click(page, IDC_MODE_RUN);
  WaitChecked(page, IDC_MODE_RUN);
  Click(page, IDC_MODE_NEXT);
  Step("wait for the installer to end after the run");
  DWORD code = setup.WaitExit(kWorkMs);
  if (code != 0) Fail("the installer ended with exit code %lu after the run, expected 0", code);

  std::map<std::string, std::string> report = ApplicationReportAfterItsEnd(reportPath);
  Step("the application's report");
  ExpectReportValue(report, "install_dir", runDir);
  ExpectReportValue(report, "workpath", ".");
  ExpectReportValue(report, "work_dir", runDir);
  ExpectReportValue(report, "serviceinfo", runDir + "\\workdir\\serviceinfo");
  ExpectServiceInfoHosts(report);
  ExpectReportValue(report, "file", "");
  ExpectReportValue(report, "status", "complete");
  Step("the run registered nothing");
  ExpectNoRegistration("after Run");
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link)) Fail("the shortcut %s exists after Run", link.c_str());
}

// Sets a variable of the driver's own environment, which the shell's start
// hands on, and restores it when the scenario ends.
void SetDriverEnvironment(const char* name, const std::string& value) {
  std::string before = OptionalEnvironment(name);
  bool wasSet = GetEnvironmentVariableA(name, NULL, 0) > 0;
  Defer([name, before, wasSet] { SetEnvironmentVariableA(name, wasSet ? before.c_str() : NULL); });
  SetEnvironmentVariableA(name, value.c_str());
}

// The association that the installation registered opens a .qvp file with
// the installed Vantorel.exe, whether the shell is asked for the default
// verb or for "open". The file's folder has a space: the command must quote
// the file's path.
void QvpOpensWithInstalledApplication() {
  Installation installation = InstallWithDefaults();
  std::string scratch = ScratchFolder("vantorel-e2e-qvp");
  std::string documents = scratch + "\\qvp documents";
  MakeFolder(documents);
  std::string document = documents + "\\file.qvp";
  WriteWholeFile(document, "a Vantorel package\r\n");
  SetDriverEnvironment("VANTOREL_APP_EXIT", "1");

  static const struct {
    const char* what;
    const char* verb;
  } kVerbs[] = {{"the default verb", NULL}, {"the verb \"open\"", "open"}};
  for (const auto& verb : kVerbs) {
    std::string reportPath = scratch + Format("\\report-%s.txt", verb.verb ? verb.verb : "default");
    SetDriverEnvironment("VANTOREL_APP_REPORT", reportPath);
    Step("%s: ShellExecuteEx on %s", verb.what, document.c_str());
    SHELLEXECUTEINFOA execute = {};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = verb.verb;
    execute.lpFile = document.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&execute))
      Fail("ShellExecuteEx fails (error %lu, result %d)", GetLastError(), (int)(INT_PTR)execute.hInstApp);
    if (execute.hProcess) CloseHandle(execute.hProcess);

    std::map<std::string, std::string> report = ApplicationReportAfterItsEnd(reportPath);
    Step("%s: the application's report", verb.what);
    ExpectApplicationReport(report, installation.installDir, installation.workDir);
    ExpectReportValue(report, "file", document);
  }
}

}  // namespace

std::vector<Scenario> RemoveScenarios() {
  return {
      {"remove.yes_removes_what_the_installation_made", RemoveEverything},
      {"remove.yes_keeps_users_files_and_their_folders", RemoveKeepsUsersFiles},
      {"remove.no_changes_nothing", RemoveAnsweredNo},
      {"remove.run_application_reports_temporary_folder", RunReportsTemporaryFolder},
      {"remove.qvp_opens_with_installed_application", QvpOpensWithInstalledApplication},
  };
}
