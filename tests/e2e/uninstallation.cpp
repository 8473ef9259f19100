/*
 * Follows an uninstallation from outside, through the windows, processes and files it leaves
 * visible. ChooseRemove starts it and ends in WaitUninstallerQuestion, which stores the starter in
 * the caller's Uninstallation; AnswerYesToStarter and then AnswerFinalMessage carry on from that
 * same object, so the order is fixed: the last step needs both its starter and its reportPath.
 * Processes are found by the caption of their message box and then held as ForeignProcess, whose
 * cleanup is deferred to the end of the scenario. Checks that do not hold end in Fail.
 */
#include "tests/e2e/uninstallation.h"

#include <string.h>
#include <tlhelp32.h>

#include <set>

#include "resources/resource_ids.h"
#include "tests/support/dialogs.h"
#include "tests/support/wide_text.h"

const char kUninstallCaption[] = "Удаление Vantorel";
const char kUninstallQuestion[] = "Удалить Vantorel и все его компоненты?";
const char kUninstallDone[] = "Vantorel удалён с компьютера.";
const char kUninstallFoldersKept[] = "Не удалены папки, в которых есть файлы, не относящиеся к Vantorel:";
const char kWorkerCopyPrefix[] = "VantorelUninstall-";

namespace {

const DWORD kWorkMs = 60000;  // an uninstallation

// A notProcess of 0 excludes nobody, since no window belongs to process 0.
DialogQuery ForeignBox(const char* caption, DWORD notProcess) {
  DialogQuery query;
  query.notProcess = notProcess;
  query.caption = caption;
  query.controlId = kMessageBoxTextId;
  return query;
}

}  // namespace

// ---------------------------------------------------------------- paths and lists

std::string OptionalEnvironment(const char* name) {
  // 32768 characters is the system's limit for a variable; static keeps these 64 KB off the stack.
  static WCHAR value[32768];
  DWORD length = GetEnvironmentVariableW(TextToWide(name).c_str(), value, sizeof value / sizeof value[0]);
  // With too small a buffer the call returns the size it needs, so a length at or above the
  // capacity means that nothing usable was stored. A variable set to an empty text gives the same
  // result as a missing one.
  return length > 0 && length < sizeof value / sizeof value[0] ? WideToText(value) : std::string();
}

std::string ParentOf(const std::string& path) {
  // The backslash itself is dropped: "C:\App\x.exe" gives "C:\App", but "C:\App" gives "C:"
  // without a root backslash. A name without any backslash gives an empty text.
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

namespace {

// Wine names a program started from a share "\\?\UNC\server\share\...".
std::string WithoutLongPrefix(const std::string& path) {
  // The UNC form has to be tested first, because the shorter prefix matches it too and would leave
  // "UNC\server\share" instead of "\\server\share".
  if (_strnicmp(path.c_str(), "\\\\?\\UNC\\", 8) == 0) return "\\\\" + path.substr(8);
  if (path.compare(0, 4, "\\\\?\\") == 0) return path.substr(4);
  return path;
}

}  // namespace

// Compares spellings only: a short 8.3 name, a forward slash or a trailing backslash makes two
// names of one folder differ.
bool SamePath(const std::string& a, const std::string& b) {
  return _stricmp(WithoutLongPrefix(a).c_str(), WithoutLongPrefix(b).c_str()) == 0;
}

const std::vector<ListedFile>& InstalledFiles() {
  static std::vector<ListedFile> files;
  // The list is read once per driver run; a non-empty vector marks it as loaded, which works
  // because an empty list is refused below.
  if (!files.empty()) return files;
  std::string path = OptionalEnvironment("VANTOREL_E2E_FILE_LIST");
  if (path.empty()) Fail("VANTOREL_E2E_FILE_LIST does not name the build's list of installed files");
  std::string text = ReadWholeFile(WindowsPath(path));
  size_t lineNumber = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    // The last line may lack its newline.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    // Three characters are the least: letter, tab and one character of path. An empty line
    // therefore fails as well. "W\tdata.txt" becomes {true, "data.txt"}.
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
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
    if (entry.th32ProcessID != GetCurrentProcessId() && match(entry.szExeFile)) found.push_back(entry.th32ProcessID);
  CloseHandle(snapshot);
  return found;
}

bool IsApplication(const char* exeName) { return _stricmp(exeName, "Vantorel.exe") == 0; }

bool IsUninstaller(const char* exeName) {
  // The sizeof counts the terminating zero, hence the minus 1: 18 characters are compared,
  // whatever follows them.
  return _stricmp(exeName, "Uninstall.exe") == 0 ||
         _strnicmp(exeName, kWorkerCopyPrefix, sizeof kWorkerCopyPrefix - 1) == 0;
}

void EndProcessesMatching(bool (*match)(const char* exeName)) {
  for (DWORD id : ProcessesMatching(match)) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    // The process may have ended since the list was taken.
    if (!process) continue;
    TerminateProcess(process, 0xDEAD);
    // TerminateProcess only starts the ending; without the wait the program's files could still be
    // in use.
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }
}

bool WaitNoProcessMatching(bool (*match)(const char* exeName), DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!ProcessesMatching(match).empty()) {
    // The unsigned difference stays right when the tick count wraps around to 0.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}

ForeignProcess::ForeignProcess(DWORD id, const char* what) : id_(id), what_(what) {
  HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, id);
  if (!handle) Fail("cannot open %s (process %lu, error %lu)", what, id, GetLastError());
  // Runs when the last owner lets go, so copies of the object share one handle and the process is
  // ended at most once.
  handle_ = std::shared_ptr<void>(handle, [](HANDLE h) {
    if (WaitForSingleObject(h, 0) == WAIT_TIMEOUT) {
      TerminateProcess(h, 0xDEAD);
      WaitForSingleObject(h, 5000);
    }
    CloseHandle(h);
  });
  std::shared_ptr<void> kept = handle_;
  // This second owner keeps the process from being ended as soon as a local ForeignProcess goes
  // out of scope.
  Defer([kept]() mutable { kept.reset(); });
}

std::string ForeignProcess::ImagePath() const {
  WCHAR path[MAX_PATH] = L"";
  DWORD size = MAX_PATH;
  // The placeholder equals no installed path, so a comparison with it fails and shows it in the
  // message.
  if (!QueryFullProcessImageNameW(handle_.get(), 0, path, &size)) return "<unknown>";
  return WideToText(path);
}

DWORD ForeignProcess::WaitExit(DWORD timeoutMs) const {
  if (WaitForSingleObject(handle_.get(), timeoutMs) != WAIT_OBJECT_0)
    Fail("%s (process %lu) still runs after %lu ms", what_, id_, timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(handle_.get(), &code);
  return code;
}

HWND WaitForeignMessageBox(const char* caption, DWORD notProcess, DWORD timeoutMs, DWORD* process) {
  DWORD start = GetTickCount();
  for (;;) {
    // Looks before checking the time, so even a timeout of 0 gets one look.
    if (HWND found = FindVisibleDialog(ForeignBox(caption, notProcess), process)) return found;
    if (GetTickCount() - start > timeoutMs) Fail("no message box \"%s\" after %lu ms", caption, timeoutMs);
    Sleep(20);
  }
}

bool AnyForeignMessageBox(const char* caption) { return FindVisibleDialog(ForeignBox(caption, 0)) != NULL; }

std::vector<std::string> WorkerCopies() {
  std::vector<std::string> copies;
  WCHAR tempPath[MAX_PATH] = L"";
  DWORD length = GetTempPathW(MAX_PATH, tempPath);
  if (length == 0 || length >= MAX_PATH) Fail("no temporary folder");
  // GetTempPathW ends the path with a backslash, which length - 1 cuts off: "C:\Temp\" has length
  // 8 and gives "C:\Temp".
  std::string temp = WideToText(std::wstring(tempPath, length - 1));
  for (const std::string& name : NamesInFolder(temp)) {
    std::string copy = temp + "\\" + name + "\\Uninstall.exe";
    if (name.compare(0, strlen(kWorkerCopyPrefix), kWorkerCopyPrefix) == 0 && FolderExists(temp + "\\" + name) &&
        FileExists(copy))
      copies.push_back(copy);
  }
  return copies;
}

// ---------------------------------------------------------------- Remove

HWND ChooseRemove(const std::string& installDir, Uninstallation* run, const std::vector<std::string>& environment) {
  // Set before the start, because the path travels to the uninstaller in the environment and
  // AnswerFinalMessage reads the file there.
  run->reportPath = ScratchFolder("vantorel-e2e-uninstall") + "\\report.txt";
  std::vector<std::string> variables = environment;
  variables.push_back("VANTOREL_UNINSTALL_REPORT=" + run->reportPath);
  Process setup = StartInstaller(variables);
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  ExpectEnabled(page, IDC_MODE_REMOVE, true);
  Step("mark \"Удалить\" and press \"Далее >\"");
  ChooseMode(page, IDC_MODE_REMOVE);
  Step("wait for the installer to end after Remove");
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu after Remove, expected 0", code);
  return WaitUninstallerQuestion(installDir, kUninstallQuestion, run);
}

HWND WaitUninstallerQuestion(const std::string& installDir, const char* expected, Uninstallation* run) {
  Step("wait for the uninstaller's question");
  DWORD starterId = 0;
  // No process is excluded, as the starter is not known yet; its id comes from the window's owner.
  HWND question = WaitForeignMessageBox(kUninstallCaption, 0, kWaitMs, &starterId);
  run->starter.reset(new ForeignProcess(starterId, "the uninstaller"));
  std::string image = run->starter->ImagePath(), installed = installDir + "\\Uninstall.exe";
  if (!SamePath(image, installed))
    Fail("the question comes from %s, expected the installed %s", image.c_str(), installed.c_str());
  std::string text = MessageBoxText(question);
  if (text != expected) Fail("the uninstaller asks \"%s\", expected \"%s\"", text.c_str(), expected);
  if (MessageBoxButtons(question) != std::vector<int>{IDYES, IDNO}) Fail("the question has not Yes and No alone");
  return question;
}

std::string AnswerYes(HWND question, Uninstallation* run, DWORD exitCode) {
  AnswerYesToStarter(question, run);
  return AnswerFinalMessage(run, exitCode);
}

void AnswerYesToStarter(HWND question, Uninstallation* run) {
  Step("answer Yes");
  // The worker copy and its folder stay until a restart; the scenario takes
  // them away once the worker has ended (the handle's cleanup, deferred later,
  // runs first).
  std::set<std::string> copiesBefore;
  // Taken before Yes is pressed, so that copies left by earlier runs are not counted as this
  // one's.
  for (const std::string& copy : WorkerCopies()) copiesBefore.insert(copy);
  Defer([copiesBefore] {
    for (const std::string& copy : WorkerCopies()) {
      if (copiesBefore.count(copy)) continue;
      // A program file cannot be deleted while it runs, hence up to 50 attempts, about 5 seconds
      // in all.
      for (int attempt = 0; attempt < 50 && !DeleteFileIfAny(copy); ++attempt) Sleep(100);
      // Removes the folder only if it is empty.
      RemoveDirectoryW(TextToWide(ParentOf(copy)).c_str());
    }
  });
  PressMessageBoxButton(question, IDYES);
  DWORD code = run->starter->WaitExit(kWaitMs);
  if (code != 0) Fail("the uninstaller's starter ended with exit code %lu after Yes, expected 0", code);
}

std::string AnswerFinalMessage(Uninstallation* run, DWORD exitCode) {
  Step("wait for the uninstaller's final message");
  DWORD workerId = 0;
  // The starter's box has the same caption, so its process is excluded.
  HWND done = WaitForeignMessageBox(kUninstallCaption, run->starter->id(), kWorkMs, &workerId);
  // Opened while the box still waits for OK, which keeps the worker alive; after OK it could be
  // gone before its exit code is read.
  ForeignProcess worker(workerId, "the uninstaller's worker");
  std::string text = MessageBoxText(done);
  if (!FileExists(run->reportPath)) Fail("the uninstaller shows \"%s\" but wrote no report", text.c_str());
  std::string report = ReadWholeFile(run->reportPath);
  // The report must already be complete while the box is showing. For exit code 1 and text T it
  // reads "exit=1", a line break, T and another line break.
  if (report != Format("exit=%lu\r\n", exitCode) + text + "\r\n")
    Fail("the uninstaller's report reads \"%s\" beside the final message \"%s\"", report.c_str(), text.c_str());
  if (MessageBoxButtons(done) != std::vector<int>{IDOK}) Fail("the final message has not OK alone");
  Step("press OK on the final message");
  PressMessageBoxButton(done, IDOK);
  DWORD code = worker.WaitExit(kWaitMs);
  if (code != exitCode) Fail("the uninstaller's worker ended with exit code %lu, expected %lu", code, exitCode);
  return text;
}
