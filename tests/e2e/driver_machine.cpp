// The machine state around the installer: registry keys in a chosen view,
// files and folder trees, scratch folders that go away with the scenario.
#include <stdio.h>

#include "tests/e2e/driver.h"
#include "tests/support/wide_text.h"

namespace {

// For the registry functions, which return their error code instead of leaving it to GetLastError.
std::string ErrorText(LONG code) { return Format("error %ld", code); }

const char* RootName(HKEY root) {
  if (root == HKEY_LOCAL_MACHINE) return "HKLM";
  if (root == HKEY_CURRENT_USER) return "HKCU";
  if (root == HKEY_CLASSES_ROOT) return "HKCR";
  return "HK?";
}

}  // namespace

// True only for a 32-bit process on a 64-bit system, so the answer depends on the driver being
// built as 32-bit; a failed query counts as 32-bit.
bool Is64BitSystem() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

const char* ViewName(REGSAM view) {
  return view == kView64 ? "64-bit view" : view == kView32 ? "32-bit view" : "default view";
}

// Any failure to open reads as absent, a refused access included.
bool RegKeyExists(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyExW(root, TextToWide(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

void RegWriteText(HKEY root, const char* key, const char* name, const std::string& value, REGSAM view,
                  DWORD type) {
  HKEY created;
  // Opens the key if it exists and creates missing parents too. The view flag goes into the access
  // rights, which pick the registry view.
  LONG status = RegCreateKeyExW(root, TextToWide(key).c_str(), 0, NULL, 0, KEY_SET_VALUE | view, NULL, &created, NULL);
  if (status != ERROR_SUCCESS)
    Fail("cannot create %s\\%s in the %s (%s)", RootName(root), key, ViewName(view), ErrorText(status).c_str());
  std::wstring data = TextToWide(value);
  // The size is in bytes and includes the terminator: "abc" is (3 + 1) * 2 = 8.
  status = RegSetValueExW(created, TextToWide(name).c_str(), 0, type, (const BYTE*)data.c_str(),
                          (DWORD)((data.size() + 1) * sizeof(WCHAR)));
  // Closed before the status is judged, so that the handle is released on the failing path too.
  RegCloseKey(created);
  if (status != ERROR_SUCCESS)
    Fail("cannot write %s\\%s \"%s\" in the %s (%s)", RootName(root), key, name, ViewName(view),
         ErrorText(status).c_str());
}

// Asks for type and size first, then for the data; *value is changed only on success.
bool RegReadText(HKEY root, const char* key, const char* name, std::string* value, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyExW(root, TextToWide(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) return false;
  std::wstring wideName = TextToWide(name);
  DWORD type = 0, bytes = 0;
  LONG status = RegQueryValueExW(opened, wideName.c_str(), NULL, &type, NULL, &bytes);
  // One element more than the data needs: 8 bytes give 5. The buffer is thus never empty, and an
  // odd byte count still fits.
  std::wstring data(bytes / sizeof(WCHAR) + 1, L'\0');
  // Another type skips the second query and is refused below. A value that grew in between fails
  // with ERROR_MORE_DATA and also returns false.
  if (status == ERROR_SUCCESS && type == REG_SZ)
    status = RegQueryValueExW(opened, wideName.c_str(), NULL, &type, (BYTE*)&data[0], &bytes);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || type != REG_SZ) return false;
  // Drops the spare element. Stored text may or may not carry its terminator, so trailing zeros
  // are then stripped: 8 bytes of "abc" become 4 characters, then 3.
  data.resize(bytes / sizeof(WCHAR));
  while (!data.empty() && data.back() == L'\0') data.pop_back();
  *value = WideToText(data);
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  // Shared for deletion too: a file just moved over its name is still held,
  // with the right to delete it, by the program that moved it, and a reader
  // that does not share that right is refused until it lets go.
  HANDLE file = CreateFileW(TextToWide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot read %s (error %lu)", path.c_str(), GetLastError());
  std::string content;
  char buffer[4096];
  DWORD got;
  while (ReadFile(file, buffer, sizeof buffer, &got, NULL) && got > 0) content.append(buffer, got);
  CloseHandle(file);
  return content;
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  // Binary mode, so line breaks are written byte for byte.
  FILE* file = _wfopen(TextToWide(path).c_str(), L"wb");
  if (!file) Fail("cannot create %s", path.c_str());
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  // fclose is evaluated first, so the file is closed even after a short write; it also flushes, so
  // a full disk may show only here.
  if (fclose(file) != 0 || !written) Fail("cannot write %s", path.c_str());
}

void CopyFileOrFail(const std::string& from, const std::string& to) {
  // FALSE lets the copy replace an existing target.
  if (!CopyFileW(TextToWide(from).c_str(), TextToWide(to).c_str(), FALSE))
    Fail("cannot copy %s to %s (error %lu)", from.c_str(), to.c_str(), GetLastError());
}

void MakeFolder(const std::string& path) {
  // The search starts at 3 to step over the root of a drive path: "C:\a\b" gives "C:\a", then the
  // whole path, since substr takes everything once no separator is left.
  for (size_t at = path.find('\\', 3); ; at = path.find('\\', at + 1)) {
    std::string part = path.substr(0, at);
    if (!FolderExists(part) && !CreateDirectoryW(TextToWide(part).c_str(), NULL))
      Fail("cannot create the folder %s (error %lu)", part.c_str(), GetLastError());
    if (at == std::string::npos) return;
  }
}

bool DeleteFileIfAny(const std::string& path) {
  if (FileExists(path)) {
    std::wstring wide = TextToWide(path);
    // DeleteFileW refuses a read-only file, so the attributes are cleared first.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
  }
  // Reports absence, not deletion: true as well when there was no file to begin with.
  return !FileExists(path);
}

std::string ScratchFolder(const char* label) {
  static unsigned counter = 0;
  WCHAR temp[MAX_PATH];
  DWORD length = GetTempPathW(MAX_PATH, temp);
  // A result of MAX_PATH or more is the size needed, with no usable path in the buffer.
  if (length == 0 || length >= MAX_PATH) Fail("no temporary folder");
  // GetTempPathW ends its path with a backslash, so none is added. The counter separates folders
  // of one driver process, the process id those of drivers running side by side.
  std::string folder = Format("%s%s-%lu-%u", WideToText(temp).c_str(), label, GetCurrentProcessId(), ++counter);
  // Process ids are reused, so an earlier run may have left a folder of this name.
  RemoveTree(folder);
  MakeFolder(folder);
  // Captures the path by value because the cleanup runs after this function has returned. It tries
  // up to 50 times, 100 ms apart, about 5 seconds of pauses.
  Defer([folder] {
    // A program started in the folder may still be closing its files.
    for (int attempt = 0; attempt < 50 && !RemoveTree(folder); ++attempt) Sleep(100);
    if (FolderExists(folder)) Fail("cannot remove the scratch folder %s", folder.c_str());
  });
  return folder;
}

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!FileExists(path)) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. The file is looked for before the time is judged, so even a timeout of 0 checks once.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
  return true;
}
