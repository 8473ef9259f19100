/*
 * Lets a test lay out files and registry keys, start a program and observe it from outside. The
 * helpers that write or create return nothing on failure, so a test notices one only by what it
 * reads afterwards. Waits poll every 50 ms or wait on the process handle. Registry handles are
 * closed before each call returns; only CStartedProgram keeps handles between calls, and a null
 * process handle marks a failed start in it.
 */
#include "demo/tests/demo_test_support.h"
#include "shell/platform_text.h"
#include "tests/support/dialogs.h"
#include "tests/support/wide_text.h"

#include <cstring>

std::string WindowsPathOf(const char* argument) {
  std::string path = argument;
  // Only an absolute Unix path gets the drive: /build/app.exe becomes Z:\build\app.exe, while a
  // relative path just has its slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/') path[i] = '\\';
  }
  return path;
}

std::string TemporaryFolder() {
  char folder[MAX_PATH];
  DWORD length = GetTempPath1251(sizeof(folder), folder);
  // A length not below the buffer size means the path did not fit.
  if (length == 0 || length >= sizeof(folder)) return "C:\\";
  return folder;
}

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void MakeFolders(const std::string& folder) {
  // Starting at index 3 skips the backslash of "C:\". For C:\a\b this makes C:\a, then, when no
  // backslash is left, the whole path. Folders that already exist make the call fail, which is
  // ignored.
  for (size_t slash = folder.find('\\', 3); ; slash = folder.find('\\', slash + 1)) {
    CreateDirectory1251(folder.substr(0, slash).c_str(), NULL);
    if (slash == std::string::npos) break;
  }
}

void WriteFileText(const std::string& path, const std::string& text) {
  MakeFolders(ParentOf(path));
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, NULL);
  CloseHandle(file);
}

std::string ReadFileText(const std::string& path) {
  // Shares everything, so that reading does not keep another program from writing, replacing or
  // deleting the file meanwhile.
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return std::string();
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &got, NULL) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
  // The check comes before the time test, so a timeout of 0 still looks once. A timeout of 120
  // sleeps three times and looks a last time at 150.
  for (DWORD waited = 0;; waited += 50) {
    if (FileExists(path)) return true;
    if (waited >= timeoutMs) return false;
    Sleep(50);
  }
}

bool WaitForFileGone(const std::string& path, DWORD timeoutMs) {
  for (DWORD waited = 0;; waited += 50) {
    // Any failure to read the attributes counts as gone.
    if (GetFileAttributes1251(path.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    if (waited >= timeoutMs) return false;
    Sleep(50);
  }
}

CStartedProgram::CStartedProgram(const std::string& commandLine, const char* workingFolder) {
  ZeroMemory(&info_, sizeof(info_));
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!CreateProcess1251(NULL, commandLine.c_str(), FALSE, 0, workingFolder, &startup, &info_)) {
    // Makes hProcess null for certain, which started(), WaitExit and the destructor rely on.
    ZeroMemory(&info_, sizeof(info_));
  }
}

CStartedProgram::~CStartedProgram() {
  if (!info_.hProcess) return;
  // A wait of 0 only asks whether the process still runs.
  if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
  CloseHandle(info_.hProcess);
  CloseHandle(info_.hThread);
}

DWORD CStartedProgram::WaitExit(DWORD timeoutMs) {
  // A program that never started also gives kStillRunning, so check started() to tell the two
  // apart.
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return kStillRunning;
  DWORD code = kStillRunning;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

HWND WaitForMessageBox(const char* caption, DWORD ownerProcess, DWORD notProcess, DWORD timeoutMs) {
  DialogQuery query;
  query.process = ownerProcess;
  query.notProcess = notProcess;
  query.caption = caption;
  for (DWORD waited = 0;; waited += 50) {
    if (HWND found = FindVisibleDialog(query)) return found;
    if (waited >= timeoutMs) return NULL;
    Sleep(50);
  }
}

std::string MessageBoxText(HWND box) {
  WCHAR text[4096] = L"";
  GetWindowTextW(GetDlgItem(box, kMessageBoxTextId), text, sizeof text / sizeof text[0]);
  return WideToText(text);
}

void PressButton(HWND box, int id) {
  // Posted, not sent, so the test does not block while the other process handles the click.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
}

REGSAM InstallerView() {
  SYSTEM_INFO info;
  ZeroMemory(&info, sizeof(info));
  // Reports the real processor even to a 32-bit process, for which GetSystemInfo would describe
  // the emulated one.
  GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? KEY_WOW64_64KEY : 0;
}

void CreateRegistryKey(HKEY root, const std::string& key) {
  HKEY opened;
  if (RegCreateKeyEx1251(root, key.c_str(), 0, KEY_WRITE | InstallerView(), &opened, NULL) ==
      ERROR_SUCCESS)
    RegCloseKey(opened);
}

void SetRegistryText(HKEY root, const std::string& key, const char* name, const std::string& value, REGSAM view,
                     DWORD type) {
  HKEY opened;
  if (RegCreateKeyEx1251(root, key.c_str(), 0, KEY_WRITE | view, &opened, NULL) != ERROR_SUCCESS)
    return;
  RegSetTextValue1251(opened, name, value.c_str(), type);
  RegCloseKey(opened);
}

bool ReadRegistryText(HKEY root, const std::string& key, const char* name, std::string* value) {
  char buffer[1024];
  // Leaves one byte for the zero written at buffer[size]. A value longer than 1023 bytes makes the
  // query fail, and value stays untouched.
  DWORD size = sizeof(buffer) - 1;
  HKEY opened;
  if (RegOpenKeyEx1251(root, key.c_str(), 0, KEY_READ | InstallerView(), &opened) != ERROR_SUCCESS) return false;
  LONG status = RegQueryValueEx1251(opened, name, NULL, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return false;
  buffer[size] = 0;
  *value = buffer;
  return true;
}

bool RegistryKeyExists(HKEY root, const std::string& key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyEx1251(root, key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool RegistryValueExists(HKEY root, const std::string& key, const char* name) {
  HKEY opened;
  if (RegOpenKeyEx1251(root, key.c_str(), 0, KEY_READ | InstallerView(), &opened) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // With no data buffer this tests only for presence, whatever the value's type or length.
  LONG status = RegQueryValueEx1251(opened, name, NULL, NULL, &size);
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

void DeleteRegistryTree(HKEY root, const std::string& key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyEx1251(root, key.c_str(), 0, KEY_ALL_ACCESS | view, &opened) != ERROR_SUCCESS) return;
  // With a null subkey this empties the opened key but keeps the key itself, so that is deleted
  // separately, in the same view.
  RegDeleteTreeW(opened, NULL);
  RegCloseKey(opened);
  RegDeleteKeyEx1251(root, key.c_str(), view);
}

// Matches the key together with its "=" at the start of a line, so a value may itself contain "=".
// An empty value returns an empty text, unlike an absent key.
std::string ReportValue(const std::string& report, const std::string& key) {
  std::string prefix = key + "=";
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    if (!line.empty() && line[line.size() - 1] == '\r') line.erase(line.size() - 1);
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    at = end + 1;
  }
  return "<missing>";
}

