// The progress page (IDD_PROGRESS_PAGE) as Run without installing drives it:
// where the run writes and what it leaves there, the start of the
// application, the cancel question and its pause, the report and rollback of
// a failed run, a program that cannot be started, and WM_CLOSE (a cancel) and
// Escape while the worker runs.
//
// Run mode is the one route to this page that touches neither the registry
// nor the shell, so every scenario here can run in a shared prefix and
// leave it as it was. Each one gives the installer a TEMP beneath its own
// scratch folder; the demo application, started by the installer, reports
// what it found into a file of that folder (VANTOREL_APP_REPORT) and ends by
// itself (VANTOREL_APP_EXIT).
//
// Three installers: the one under test with the shipped payload, and two
// test variants built from the same sources with other payloads (see
// installer_variants.cmake): "large" adds 20 MB of data after Vantorel.exe,
// "no_app" lacks Vantorel.exe. A scenario that acts while the worker runs
// holds the variant's run at a file of the data (TestHold, driver.h): a
// run takes well under a second, too short to race.

#include <windows.h>

#include <commctrl.h>
#include <shlobj.h>
#include <string.h>
#include <tlhelp32.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e_progress_paths.h"
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/scenarios.h"

namespace {

const char kRunSuffix[] = "\\Orvelstane\\Vantorel_Temp";
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
const char kQuestionCaption[] = "Установка Vantorel";
const char kQuestionText[] = "Вы действительно хотите отменить распаковку?";
const char kErrorCaption[] = "Ошибка";
const char kFolderFailedText[] = "Невозможно создать директори(ю/и) установки, возможно нет прав";
const char kFileFailedText[] = "Невозможно создать файл(ы) установки, возможно нет прав";
const char kLaunchCaption[] = "Не удалось запустить Vantorel.exe";
const char kTooLongText[] = "Слишком длинный путь к папке:";
const size_t kMaxPathChars = 259;

// Waits for what comes at the end of a run, or at a failure inside it, take
// kRunMs (driver.h): a wait ends as soon as its condition holds, so the
// margin costs a passing run nothing.

// ---------------------------------------------------------------- payloads

// An installer and the two folders that its payload was packed from.
struct Payload {
  const char* what;
  std::string installer;  // empty: the installer under test
  std::string appDir;     // resource 109
  std::string workDir;    // resource 110
};

Payload ShippedPayload() {
  return {"the shipped payload", "", WindowsPath(E2E_SHIPPED_APP_DIR), WindowsPath(E2E_SHIPPED_WORK_DIR)};
}
Payload LargePayload() {
  return {"the large payload", WindowsPath(E2E_LARGE_INSTALLER), WindowsPath(E2E_LARGE_APP_DIR),
          WindowsPath(E2E_LARGE_WORK_DIR)};
}
Payload NoAppPayload() {
  return {"the payload without Vantorel.exe", WindowsPath(E2E_NO_APP_INSTALLER), WindowsPath(E2E_NO_APP_APP_DIR),
          WindowsPath(E2E_NO_APP_WORK_DIR)};
}

struct FoundFile {
  std::string relative;  // beneath the folder searched, with a leading backslash
  ULONGLONG size;
};

void Walk(const std::string& folder, const std::string& relative, std::vector<FoundFile>* files) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + relative + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      Walk(folder, relative + "\\" + name, files);
    else
      files->push_back({relative + "\\" + name, (ULONGLONG(found.nFileSizeHigh) << 32) | found.nFileSizeLow});
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Every file beneath the folder (none when it does not exist).
std::vector<FoundFile> FilesBeneath(const std::string& folder) {
  std::vector<FoundFile> files;
  Walk(folder, "", &files);
  return files;
}

std::string Names(const std::vector<FoundFile>& files) {
  std::string names;
  for (const FoundFile& file : files) names += (names.empty() ? "" : ", ") + file.relative;
  return names.empty() ? "none" : names;
}

bool SamePath(const std::string& a, const std::string& b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

// What a run writes: in Run mode both containers go into the one folder.
std::vector<FoundFile> PayloadFiles(const Payload& payload) {
  std::vector<FoundFile> files = FilesBeneath(payload.appDir);
  std::vector<FoundFile> work = FilesBeneath(payload.workDir);
  if (files.empty() || work.empty())
    Fail("%s has no files in %s or %s; the build did not stage it", payload.what, payload.appDir.c_str(),
         payload.workDir.c_str());
  files.insert(files.end(), work.begin(), work.end());
  return files;
}

std::string SourceOf(const Payload& payload, const std::string& relative) {
  std::string fromApp = payload.appDir + relative;
  return FileExists(fromApp) ? fromApp : payload.workDir + relative;
}

// Every file of the payload lies beneath the target with its source's
// bytes, and nothing else does but the "workpath" file.
void ExpectPayloadLanded(const Payload& payload, const std::string& target) {
  Step("compare the files beneath %s with %s", target.c_str(), payload.what);
  std::vector<FoundFile> expected = PayloadFiles(payload);
  for (const FoundFile& file : expected) {
    std::string path = target + file.relative;
    if (!FileExists(path))
      Fail("%s is missing; beneath the target: %s", path.c_str(), Names(FilesBeneath(target)).c_str());
    std::string written = ReadWholeFile(path);
    std::string source = ReadWholeFile(SourceOf(payload, file.relative));
    if (written != source) {
      size_t at = 0;
      while (at < written.size() && at < source.size() && written[at] == source[at]) ++at;
      Fail("%s differs from its source: %u bytes, expected %u, first difference at byte %u", path.c_str(),
           (unsigned)written.size(), (unsigned)source.size(), (unsigned)at);
    }
  }
  for (const FoundFile& file : FilesBeneath(target)) {
    bool known = SamePath(file.relative, "\\workpath");
    for (const FoundFile& payloadFile : expected) known = known || SamePath(file.relative, payloadFile.relative);
    if (!known) Fail("%s%s is not part of %s", target.c_str(), file.relative.c_str(), payload.what);
  }
}

void ExpectWorkpathDot(const std::string& target) {
  Step("read %s\\workpath", target.c_str());
  std::string text = ReadWholeFile(target + "\\workpath");
  if (text != ".")
    Fail("workpath holds %u bytes \"%s\", expected the one byte \".\" (work folder = install folder)",
         (unsigned)text.size(), text.c_str());
}

// ---------------------------------------------------------------- machine

std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(NULL, csidl, NULL, SHGFP_TYPE_CURRENT, path))) Fail("no shell folder %d", csidl);
  return path;
}

// What only Install may leave: the uninstall entry in either view, the
// file-type keys and the two shortcuts.
std::string Registration() {
  std::string found;
  for (REGSAM view : {kView64, kView32}) {
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      found += Format("HKLM\\%s (%s); ", kUninstallKey, ViewName(view));
    for (const char* key : {".qvp", "qvl", "Applications\\Vantorel.exe"})
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view)) found += Format("HKCR\\%s (%s); ", key, ViewName(view));
  }
  std::string desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  std::string programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  for (const std::string& link :
       {desktop + "\\Vantorel.lnk", programs + "\\Orvelstane\\Vantorel.lnk", programs + "\\Vantorel.lnk"})
    if (FileExists(link)) found += link + "; ";
  return found;
}

void RequireNothingRegistered() {
  Step("check that the prefix has no installation of ours");
  std::string found = Registration();
  if (!found.empty()) Fail("the prefix is not clean before the scenario: %s", found.c_str());
}

void ExpectNothingRegistered() {
  Step("check that nothing was registered");
  std::string found = Registration();
  if (!found.empty()) Fail("Run without installing left %s", found.c_str());
}

// The Vantorel.exe processes of the prefix. Tests in one prefix never
// overlap, so each of them was started by a scenario of this file.
std::vector<DWORD> AppProcesses() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return ids;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (_stricmp(entry.szExeFile, "Vantorel.exe") == 0) ids.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return ids;
}

void EndApps() {
  for (DWORD id : AppProcesses()) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!process) continue;
    TerminateProcess(process, 0xDEAD);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

bool WaitAppsEnded(DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!AppProcesses().empty()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

// ---------------------------------------------------------------- a run

struct Run {
  std::string root;    // the scenario's scratch folder
  std::string temp;    // TEMP of the installer; its name has a space
  std::string target;  // where the run must write: TEMP and the suffix
  std::string report;  // what the application found when it ran
};

Run PrepareRun(const char* label) {
  Run run;
  run.root = ScratchFolder(label);
  // Registered after the scratch folder's removal, so it runs before it:
  // a running application would keep its folder.
  Defer([] { EndApps(); });
  run.temp = run.root + "\\Temp Folder";
  MakeFolder(run.temp);
  run.target = run.temp + kRunSuffix;
  run.report = run.root + "\\app report.txt";
  if (!AppProcesses().empty()) Fail("a Vantorel.exe runs before the scenario; the prefix is not clean");
  return run;
}

std::vector<std::string> AppEnvironment(const Run& run) {
  return {"VANTOREL_APP_REPORT=" + run.report, "VANTOREL_APP_EXIT=1"};
}

std::vector<std::string> RunEnvironment(const Run& run) {
  std::vector<std::string> environment = AppEnvironment(run);
  environment.push_back("TEMP=" + run.temp);
  return environment;
}

// Marks "Запустить" and presses "Далее >"; returns the mode page.
HWND ChooseRun(const Process& setup) {
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("mark \"Запустить\"");
  Click(page, IDC_MODE_RUN);
  WaitChecked(page, IDC_MODE_RUN);
  Step("press \"Далее >\"");
  Click(page, IDC_MODE_NEXT);
  return page;
}

// A message box that the page shows keeps the installer open; one that
// appears while the driver waits for the end fails the wait at once.
void ExpectExit0(Process& setup, const char* after, DWORD timeoutMs = kWaitMs) {
  Step("wait for the installer to end after %s", after);
  DWORD start = GetTickCount();
  while (setup.Running() && GetTickCount() - start < timeoutMs) {
    for (const char* caption : {kErrorCaption, kQuestionCaption, kLaunchCaption})
      if (FindMessageBox(setup, caption))
        Fail("a message box keeps the installer open after %s: %s", after, DescribeWindows(setup).c_str());
    Sleep(20);
  }
  if (setup.Running())
    Fail("the installer still runs %lu ms after %s; its windows: %s", timeoutMs, after, DescribeWindows(setup).c_str());
  DWORD code = setup.WaitExit(0);
  if (code != 0) Fail("the installer ended with exit code %lu after %s, expected 0", code, after);
}

std::map<std::string, std::string> ReadReport(const std::string& path) {
  std::map<std::string, std::string> values;
  std::string text = ReadWholeFile(path);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    at = end + 2;
  }
  return values;
}

// The application started from the target, with no argument, and found a
// complete installation there: the "workpath" file and its serviceinfo.
void ExpectAppStarted(const Run& run, const std::string& target) {
  Step("wait for the application's report");
  if (!WaitForFile(run.report, kWaitMs)) Fail("Vantorel.exe was not started: no report at %s", run.report.c_str());
  if (!WaitAppsEnded(kWaitMs)) Fail("Vantorel.exe still runs after its report, though VANTOREL_APP_EXIT is set");
  Step("read the application's report");
  std::map<std::string, std::string> report = ReadReport(run.report);
  if (!SamePath(report["install_dir"], target))
    Fail("Vantorel.exe ran from \"%s\", expected \"%s\"", report["install_dir"].c_str(), target.c_str());
  if (!report["file"].empty())
    Fail("Vantorel.exe was given the argument \"%s\", expected none", report["file"].c_str());
  if (report["workpath"] != ".") Fail("Vantorel.exe read workpath \"%s\", expected \".\"", report["workpath"].c_str());
  if (report["status"] != "complete")
    Fail("Vantorel.exe found the installation incomplete: %s", report["status"].c_str());
}

// Asked once the installer has ended: the application would have been
// started before that.
void ExpectAppNotStarted(const Run& run) {
  Step("check that the application was not started");
  if (FileExists(run.report) || !AppProcesses().empty()) Fail("Vantorel.exe was started");
}

// The run's file at which the scenarios below hold the large variant: one
// of its data chunks (Vantorel.exe is file 0), with files written before
// it and after it.
const int kHeldFile = 3;

// Waits until the large variant's run is held at kHeldFile, in its data;
// returns the progress page.
HWND WaitHeldInLargeData(const Process& setup, const Run& run, TestHold& hold) {
  Step("wait for the progress page");
  HWND page = WaitPage(setup, kProgressPage);
  hold.WaitHeld(setup);
  Step("the held run shows a file of the large data");
  // The page is brought up to date before the run holds.
  std::string data = run.target + "\\data\\";
  std::string label = Text(page, IDC_PROGRESS_FILE_PATH);
  if (_strnicmp(label.c_str(), data.c_str(), data.size()) != 0)
    Fail("IDC_PROGRESS_FILE_PATH reads \"%s\" while held, expected a file beneath %s", label.c_str(), data.c_str());
  return page;
}

std::vector<std::string> HeldRunEnvironment(const Run& run) {
  std::vector<std::string> environment = RunEnvironment(run);
  environment.push_back(TestHold::At(kHeldFile));
  return environment;
}

HWND AskCancel(const Process& setup, HWND page) {
  Step("press \"Отмена\" while the run works");
  Click(page, IDC_PROGRESS_BUTTON);
  Step("wait for the cancel question");
  HWND box = WaitMessageBox(setup, kQuestionCaption);
  std::string text = MessageBoxText(box);
  if (text != kQuestionText) Fail("the question reads \"%s\", expected \"%s\"", text.c_str(), kQuestionText);
  if (MessageBoxButtons(box) != std::vector<int>{IDYES, IDNO}) Fail("the question does not offer Yes and No alone");
  return box;
}

// ---------------------------------------------------------------- scenarios

// TEMP has a space, as "C:\Documents and Settings\..." has: the path of
// the application that the page starts must be quoted. Run also in a
// prefix with the window theme on (e2e.progress_themed): a whole run drawn
// as users see it.
void RunWritesTempFolderAndStartsApp() {
  RequireNothingRegistered();
  Run run = PrepareRun("vantorel-e2e-run");
  Payload payload = ShippedPayload();
  // Where an unquoted command line would lead: "...\Temp Folder\..." is
  // tried as "...\Temp.exe" first.
  std::string decoy = run.root + "\\Temp.exe";
  CopyFileOrFail(CompanionPath("e2e_marker_uninstaller.exe"), decoy);
  Process setup = StartInstaller(RunEnvironment(run));
  ChooseRun(setup);
  // Nothing is pressed from here on: the run ends by starting the
  // application and closing.
  ExpectExit0(setup, "the run", kRunMs);
  if (WaitForFile(decoy + ".marker", 1000)) Fail("the page started %s instead of Vantorel.exe", decoy.c_str());
  ExpectAppStarted(run, run.target);
  ExpectPayloadLanded(payload, run.target);
  ExpectWorkpathDot(run.target);
  if (!FileExists(run.target + "\\workdir\\serviceinfo")) Fail("workdir\\serviceinfo is missing");
  ExpectNothingRegistered();
}

// The Run action's folder comes from TEMP; without a usable TEMP it must
// be the platform's temporary folder, never whatever the install folder
// text held before, which after an earlier installation is the installed
// program's folder (read from its uninstall entry).
void TempFallsBackToTempPath() {
  RequireNothingRegistered();
  Run run = PrepareRun("vantorel-e2e-temp-fallback");
  std::string tmp = run.root + "\\Tmp Folder";
  MakeFolder(tmp);
  std::string installed = run.root + "\\Installed Vantorel";
  MakeFolder(installed);
  Defer([] {
    if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, kView64)) Fail("cannot delete the uninstall entry");
  });
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", installed, kView64);

  // The installer gets the driver's environment with the entries below;
  // an unset TEMP must be unset in the driver itself.
  char driverTemp[32768];
  DWORD driverTempLength = GetEnvironmentVariableA("TEMP", driverTemp, sizeof driverTemp);
  if (driverTempLength == 0 || driverTempLength >= sizeof driverTemp) Fail("the driver has no TEMP");
  std::string savedTemp = driverTemp;
  Defer([savedTemp] { SetEnvironmentVariableA("TEMP", savedTemp.c_str()); });

  static const struct {
    const char* what;
    bool set;
    size_t length;
  } kCases[] = {
      {"TEMP not set", false, 0},
      {"TEMP of 300 characters, too long for its 260-byte buffer", true, 300},
  };
  std::string expected = tmp + kRunSuffix;
  for (const auto& temp : kCases) {
    Step("%s", temp.what);
    std::vector<std::string> environment = AppEnvironment(run);
    // GetTempPathA takes TMP first.
    environment.push_back("TMP=" + tmp);
    if (temp.set) {
      std::string value = "C:\\" + std::string(temp.length - 3, 't');
      environment.push_back("TEMP=" + value);
    } else {
      SetEnvironmentVariableA("TEMP", NULL);
    }
    {
      Process setup = StartInstaller(environment);
      SetEnvironmentVariableA("TEMP", savedTemp.c_str());
      ChooseRun(setup);
      ExpectExit0(setup, Format("the run with %s", temp.what).c_str(), kRunMs);
    }
    ExpectAppStarted(run, expected);
    ExpectWorkpathDot(expected);
    std::vector<FoundFile> strays = FilesBeneath(installed);
    if (!strays.empty() || FolderExists(installed + "\\Orvelstane"))
      Fail("%s: the run wrote into the registered install folder: %s", temp.what, Names(strays).c_str());
    Step("%s: clean up for the next case", temp.what);
    if (!RemoveTree(tmp + "\\Orvelstane") || !DeleteFileIfAny(run.report)) Fail("cannot remove the run's files");
  }
}

// A folder in which the payload's deepest path would pass 259 characters
// is refused before anything is written; the mode page stays.
void RefusesFolderTooLongForPayload() {
  Run run = PrepareRun("vantorel-e2e-long-temp");
  Payload payload = ShippedPayload();
  // In Run mode every path is the one folder followed by a payload file's
  // relative path, "\workpath" or "\Vantorel.exe".
  // A payload file also needs room for the suffix that a replaced file is
  // kept under (".vantorel-old" and a digit).
  size_t tail = strlen("\\Vantorel.exe");
  for (const FoundFile& file : PayloadFiles(payload))
    tail = std::max(tail, file.relative.size() + strlen(".vantorel-old") + 1);
  size_t longest = kMaxPathChars - tail;
  size_t suffix = strlen(kRunSuffix);

  static const struct {
    const char* what;
    int beyondLongest;  // characters of the run's folder beyond the longest that fits
    bool refused;
  } kCases[] = {
      {"the longest folder that fits", 0, false},
      {"one character more", 1, true},
      // TEMP and the suffix together pass 259 characters and are cut.
      {"a TEMP that leaves no room for the suffix", 40, true},
  };
  std::string base = run.root + "\\long";
  for (const auto& length : kCases) {
    Step("%s", length.what);
    // Folder names of at most 100 characters, as every file system takes.
    size_t tempLength = longest + length.beyondLongest - suffix;
    std::string temp = base;
    while (temp.size() < tempLength) {
      size_t part = tempLength - temp.size() - 1;
      temp += "\\" + std::string(part > 100 ? 100 : part, 'L');
    }
    if (temp.size() != tempLength) Fail("cannot make a TEMP of %u characters", (unsigned)tempLength);
    std::string folder = temp + kRunSuffix;
    std::vector<std::string> environment = AppEnvironment(run);
    environment.push_back("TEMP=" + temp);
    Process setup = StartInstaller(environment);
    HWND page = ChooseRun(setup);

    if (!length.refused) {
      ExpectExit0(setup, Format("the run in a folder of %u characters", (unsigned)folder.size()).c_str(), kRunMs);
      ExpectAppStarted(run, folder);
      ExpectPayloadLanded(payload, folder);
      Step("%s: clean up", length.what);
      if (!RemoveTree(base) || !DeleteFileIfAny(run.report)) Fail("cannot remove %s", base.c_str());
      continue;
    }

    Step("%s: wait for the refusal", length.what);
    HWND box = WaitMessageBox(setup, kErrorCaption);
    std::string text = MessageBoxText(box);
    std::string shown = folder.substr(0, kMaxPathChars);
    size_t folderAt = text.find(shown);
    if (text.compare(0, strlen(kTooLongText), kTooLongText) != 0 || folderAt == std::string::npos ||
        text.find(Format("%u", (unsigned)longest), folderAt + shown.size()) == std::string::npos)
      Fail("the refusal reads \"%s\"; expected \"%s\", the folder %s and then the limit %u", text.c_str(), kTooLongText,
           shown.c_str(), (unsigned)longest);
    if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the refusal has other buttons than OK");
    PressMessageBoxButton(box, IDOK);
    WaitHidden(box, "the refusal");
    Step("%s: the mode page stays", length.what);
    // The press's handler, which showed the box, has come to its end: a
    // progress page it opened would exist by now.
    Settle(page);
    if (FindPage(setup, kProgressPage)) Fail("the progress page opened after the refusal");
    if (FindPage(setup, kModePage) != page) Fail("the mode page is gone: %s", DescribeWindows(setup).c_str());
    if (FolderExists(base)) Fail("the refused run created folders beneath %s", base.c_str());
    Step("%s: press \"Отмена\"", length.what);
    Click(page, IDC_MODE_CANCEL);
    ExpectExit0(setup, "\"Отмена\" after the refusal");
  }
}

// The large variant, held in its data: the page while the worker runs, the
// cancel question, the pause it holds while open, and an answer No that
// changes nothing.
void CancelAnsweredNo() {
  RequireNothingRegistered();
  Run run = PrepareRun("vantorel-e2e-cancel-no");
  Payload payload = LargePayload();
  TestHold hold;
  Process setup = StartInstaller(HeldRunEnvironment(run), payload.installer);
  ChooseRun(setup);
  HWND page = WaitHeldInLargeData(setup, run, hold);
  Step("the page while the run works");
  ExpectText(page, IDC_PROGRESS_BUTTON, "Отмена");
  ExpectChecked(page, IDC_PROGRESS_START_APP, true);
  ExpectEnabled(page, IDC_PROGRESS_START_APP, false);

  HWND box = AskCancel(setup, page);
  // Released with the question open, the run goes straight into its pause:
  // nothing lies between the hold and the pause check, so not one more byte
  // is written before the pause is seen.
  std::string label = Text(page, IDC_PROGRESS_FILE_PATH);
  std::vector<FoundFile> before = FilesBeneath(run.target);
  hold.Release();
  Step("the run stands still while the question is open");
  hold.WaitPaused(setup);
  std::vector<FoundFile> after = FilesBeneath(run.target);
  bool same = before.size() == after.size() && Text(page, IDC_PROGRESS_FILE_PATH) == label;
  for (size_t i = 0; same && i < before.size(); ++i)
    same = before[i].relative == after[i].relative && before[i].size == after[i].size;
  if (!same)
    Fail("the files grew while the question was open: before %s, after %s", Names(before).c_str(),
         Names(after).c_str());
  if (!setup.Running()) Fail("the installer ended while the question was open");

  Step("answer No");
  PressMessageBoxButton(box, IDNO);
  WaitHidden(box, "the cancel question");
  ExpectExit0(setup, "the run that went on after No", kRunMs);
  ExpectAppStarted(run, run.target);
  ExpectPayloadLanded(payload, run.target);
  ExpectWorkpathDot(run.target);
  ExpectNothingRegistered();
}

// Yes during container 109: the extraction stops, every file written so
// far (the partly written one too) is deleted without a message, and the
// installer ends. The folders stay; "workpath" is written only after a
// run that succeeded, so there is none.
void CancelAnsweredYes() {
  Run run = PrepareRun("vantorel-e2e-cancel-yes");
  Payload payload = LargePayload();
  TestHold hold;
  Process setup = StartInstaller(HeldRunEnvironment(run), payload.installer);
  ChooseRun(setup);
  HWND page = WaitHeldInLargeData(setup, run, hold);
  HWND box = AskCancel(setup, page);
  // Files before the held one are written, or the rollback below would
  // prove nothing.
  std::vector<FoundFile> written = FilesBeneath(run.target);
  if (written.size() < size_t(kHeldFile))
    Fail("only %s is written beneath %s when the question opens", Names(written).c_str(), run.target.c_str());
  hold.Release();
  Step("answer Yes");
  PressMessageBoxButton(box, IDYES);
  WaitHidden(box, "the cancel question");
  // A message box, had the page shown one, would keep the installer open.
  ExpectExit0(setup, "a cancellation", kRunMs);
  Step("check what the cancelled run left");
  std::vector<FoundFile> left = FilesBeneath(run.target);
  if (!left.empty()) Fail("the cancelled run left %s (it had written %s)", Names(left).c_str(), Names(written).c_str());
  if (!FolderExists(run.target + "\\data")) Fail("the run's folder %s\\data is gone; folders stay", run.target.c_str());
  if (FolderExists(run.target + "\\workdir")) Fail("the work data was begun though container 109 was cancelled");
  ExpectAppNotStarted(run);
}

// A run that fails deletes every file it wrote, from both containers, then
// shows the extraction's text under "Ошибка", and waits for "Закрыть":
// the default button with the focus, so that Enter ends the installer,
// beside a start box that offers nothing and a line that says nothing is
// installed. Each case stands something in the way, honestly: the file
// system refuses what the run asks for.
void FailedRunRollsBack() {
  static const struct {
    const char* what;
    const char* blocker;  // beneath TEMP
    bool blockerIsFolder;
    const char* text;
    bool filesBeforeFailure;
  } kCases[] = {
      // A file at an upper level: the run's own folder cannot be made.
      {"a file named Orvelstane in TEMP", "\\Orvelstane", false, kFolderFailedText, false},
      // A name taken by a file counts as a folder that exists: the failure
      // shows at the opening of the first file beneath it.
      {"a file where the folder tools must go", "\\Orvelstane\\Vantorel_Temp\\tools", false, kFileFailedText, true},
      {"a folder where license.txt must go", "\\Orvelstane\\Vantorel_Temp\\license.txt", true, kFileFailedText, true},
      // Container 110 after all of 109 is written; "workpath" comes only
      // after a run that succeeded, so a failure here leaves none either.
      {"a file where the work data's folder workdir must go", "\\Orvelstane\\Vantorel_Temp\\workdir", false,
       kFileFailedText, true},
  };
  Payload payload = ShippedPayload();
  for (const auto& failure : kCases) {
    Run run = PrepareRun("vantorel-e2e-failure");
    Step("%s: stand it in the way", failure.what);
    std::string blocker = run.temp + failure.blocker;
    MakeFolder(blocker.substr(0, blocker.rfind('\\')));
    if (failure.blockerIsFolder)
      MakeFolder(blocker);
    else
      WriteWholeFile(blocker, "in the way");

    Process setup = StartInstaller(RunEnvironment(run));
    HWND modePage = ChooseRun(setup);
    Step("%s: wait for the error message", failure.what);
    HWND box = WaitMessageBox(setup, kErrorCaption, kRunMs);
    // Nothing goes back from the progress page; a hidden page would keep
    // its memory.
    if (IsWindow(modePage)) Fail("%s: the mode page is still there behind the progress page", failure.what);
    std::string text = MessageBoxText(box);
    if (text != failure.text)
      Fail("%s: the message reads \"%s\", expected \"%s\"", failure.what, text.c_str(), failure.text);
    if (MessageBoxButtons(box) != std::vector<int>{IDOK})
      Fail("%s: the message has other buttons than OK", failure.what);
    HWND page = FindPage(setup, kProgressPage);
    if (!page) Fail("%s: no progress page under the message: %s", failure.what, DescribeWindows(setup).c_str());
    // Files were finished before the failure, or the rollback below would
    // prove nothing.
    LRESULT finished = SendMessageA(Control(page, IDC_PROGRESS_FILES_BAR), PBM_GETPOS, 0, 0);
    if (failure.filesBeforeFailure && finished <= 0)
      Fail("%s: no file was finished before the failure (the files bar stands at %ld)", failure.what, long(finished));
    Step("%s: check the rollback while the message is open", failure.what);
    for (const FoundFile& file : FilesBeneath(run.target)) {
      if (!SamePath(run.target + file.relative, blocker))
        Fail("%s: %s%s is still there while the message is open", failure.what, run.target.c_str(),
             file.relative.c_str());
    }
    if (failure.blockerIsFolder ? !FolderExists(blocker) : !FileExists(blocker))
      Fail("%s: the blocker is gone", failure.what);

    Step("%s: press OK", failure.what);
    PressMessageBoxButton(box, IDOK);
    WaitHidden(box, "the error message");
    Step("%s: the end page", failure.what);
    ExpectText(page, IDC_PROGRESS_BUTTON, "Закрыть");
    WaitFocus(setup, page, IDC_PROGRESS_BUTTON);
    ExpectChecked(page, IDC_PROGRESS_START_APP, false);
    ExpectEnabled(page, IDC_PROGRESS_START_APP, false);
    ExpectText(page, IDC_PROGRESS_FILE_PATH, "Ничего не установлено.");
    if (!setup.Running() || FindPage(setup, kProgressPage) != page)
      Fail("%s: the page did not wait for \"Закрыть\"", failure.what);

    Step("%s: Enter on \"Закрыть\"", failure.what);
    PressKey(setup, VK_RETURN);
    ExpectExit0(setup, Format("Enter on \"Закрыть\" after %s", failure.what).c_str());
    ExpectAppNotStarted(run);
  }
}

// The run succeeds, but the payload has no Vantorel.exe: the page says so
// under its own caption and closes all the same.
void AppCannotBeStarted() {
  Run run = PrepareRun("vantorel-e2e-no-app");
  Payload payload = NoAppPayload();
  Process setup = StartInstaller(RunEnvironment(run), payload.installer);
  ChooseRun(setup);
  Step("wait for the launch failure message");
  HWND box = WaitMessageBox(setup, kLaunchCaption, kRunMs);
  std::string text = MessageBoxText(box);
  if (text != "The specified file was not found.") Fail("the message reads \"%s\"", text.c_str());
  if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the message has other buttons than OK");
  // The run itself succeeded: its files stay.
  ExpectPayloadLanded(payload, run.target);
  Step("press OK");
  PressMessageBoxButton(box, IDOK);
  WaitHidden(box, "the launch failure message");
  ExpectExit0(setup, "the launch failure message");
}

// WM_CLOSE reaching the page mid-run (held in the large data) is a
// cancel: the question, and on Yes the rollback of every file written, then
// the end; a second close while the question is open changes nothing.
void CloseWhileWorking() {
  Run run = PrepareRun("vantorel-e2e-close");
  Payload payload = LargePayload();
  TestHold hold;
  Process setup = StartInstaller(HeldRunEnvironment(run), payload.installer);
  ChooseRun(setup);
  HWND page = WaitHeldInLargeData(setup, run, hold);
  Step("post WM_CLOSE to the progress page");
  Close(page);
  Step("wait for the cancel question");
  HWND box = WaitMessageBox(setup, kQuestionCaption);
  std::string text = MessageBoxText(box);
  if (text != kQuestionText) Fail("the question reads \"%s\", expected \"%s\"", text.c_str(), kQuestionText);
  std::vector<FoundFile> written = FilesBeneath(run.target);
  if (written.size() < size_t(kHeldFile))
    Fail("only %s is written beneath %s when the question opens", Names(written).c_str(), run.target.c_str());
  Step("post WM_CLOSE again while the question is open");
  Close(page);
  // Once the page has taken the second close, the question must still be
  // the one open (guards.stopped_install_leaves_nothing proves the same in
  // Install mode with a posted click behind the close).
  SettlePosted(page, IDC_PROGRESS_START_APP);
  if (!setup.Running() || FindMessageBox(setup, kQuestionCaption) != box)
    Fail("a close while the question was open changed something: %s", DescribeWindows(setup).c_str());
  hold.Release();
  Step("answer Yes");
  PressMessageBoxButton(box, IDYES);
  WaitHidden(box, "the cancel question");
  ExpectExit0(setup, "a close answered Yes", kRunMs);
  Step("check what the closed run left");
  std::vector<FoundFile> left = FilesBeneath(run.target);
  if (!left.empty()) Fail("the closed run left %s (it had written %s)", Names(left).c_str(), Names(written).c_str());
  ExpectAppNotStarted(run);
}

// Escape reaches the page as IDCANCEL, which must neither ask nor close;
// pressed while the run is held in the large data.
void EscapeDoesNothing() {
  Run run = PrepareRun("vantorel-e2e-escape");
  Payload payload = LargePayload();
  TestHold hold;
  Process setup = StartInstaller(HeldRunEnvironment(run), payload.installer);
  ChooseRun(setup);
  HWND page = WaitHeldInLargeData(setup, run, hold);
  WaitFocus(setup, page, IDC_PROGRESS_BUTTON);
  Step("press Escape");
  PressKey(setup, VK_ESCAPE);
  // Nothing is to come of the key; once the page has taken it, a question
  // would be open.
  SettlePosted(page, IDC_PROGRESS_START_APP);
  Step("the page after Escape");
  if (FindMessageBox(setup, kQuestionCaption)) Fail("Escape asked the cancel question");
  if (!setup.Running() || FindPage(setup, kProgressPage) != page) Fail("the page is gone after Escape");
  hold.Release();
  ExpectExit0(setup, "the run after Escape", kRunMs);
  ExpectAppStarted(run, run.target);
  ExpectPayloadLanded(payload, run.target);
}

}  // namespace

std::vector<Scenario> ProgressPageScenarios() {
  return {
      {"progress.run_writes_temp_folder_and_starts_app", RunWritesTempFolderAndStartsApp},
      {"progress.run_without_usable_temp_uses_temp_path", TempFallsBackToTempPath},
      {"progress.run_refuses_folder_too_long_for_payload", RefusesFolderTooLongForPayload},
      {"progress.cancel_answered_no_pauses_then_completes", CancelAnsweredNo},
      {"progress.cancel_answered_yes_rolls_back_silently", CancelAnsweredYes},
      {"progress.failed_run_reports_and_rolls_back", FailedRunRollsBack},
      {"progress.app_cannot_be_started", AppCannotBeStarted},
      {"progress.close_while_working_is_a_cancel", CloseWhileWorking},
      {"progress.escape_does_nothing", EscapeDoesNothing},
  };
}
