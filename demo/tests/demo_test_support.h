// Helpers for the tests of the demo programs, run under Wine: files and
// folders, started programs, windows of other processes, and registry keys
// in the view the installer writes (64-bit on a 64-bit system).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/machine.h"

// A path given on the test's command line: CTest passes the build's Unix
// paths, which Wine reaches through drive Z:.
std::string WindowsPathOf(const char* argument);

std::string TemporaryFolder();  // with a trailing backslash
std::string ParentOf(const std::string& path);
void MakeFolders(const std::string& folder);
void WriteFileText(const std::string& path, const std::string& text);  // makes the folders too
std::string ReadFileText(const std::string& path);                     // empty when missing
// Waits until the file exists (true) or the time is over (false).
bool WaitForFile(const std::string& path, DWORD timeoutMs);
bool WaitForFileGone(const std::string& path, DWORD timeoutMs);

// A started program; ended with TerminateProcess if it still runs when the
// object goes, so a failed test leaves nothing running in the prefix.
class CStartedProgram {
 public:
  explicit CStartedProgram(const std::string& commandLine, const char* workingFolder = NULL);
  virtual ~CStartedProgram();
  bool started() const { return info_.hProcess != NULL; }
  DWORD id() const { return info_.dwProcessId; }
  // The exit code, or kStillRunning after the timeout.
  DWORD WaitExit(DWORD timeoutMs);

 private:
  PROCESS_INFORMATION info_;
};
const DWORD kStillRunning = 0xFFFFFFFF;

// Waits for a visible message box (or dialog) with this caption; ownerProcess 0
// means any process, else only that one's, and notProcess excludes one.
HWND WaitForMessageBox(const char* caption, DWORD ownerProcess, DWORD notProcess, DWORD timeoutMs);
std::string MessageBoxText(HWND box);
void PressButton(HWND box, int id);

// Registry, in the installer's view.
REGSAM InstallerView();
void SetRegistryText(HKEY root, const std::string& key, const char* name, const std::string& value,
                     REGSAM view = InstallerView(), DWORD type = REG_SZ);
void CreateRegistryKey(HKEY root, const std::string& key);
bool ReadRegistryText(HKEY root, const std::string& key, const char* name, std::string* value);
bool RegistryKeyExists(HKEY root, const std::string& key, REGSAM view = InstallerView());
bool RegistryValueExists(HKEY root, const std::string& key, const char* name);
void DeleteRegistryTree(HKEY root, const std::string& key, REGSAM view = InstallerView());

// "key=value" lines of a report file; the value of one key, or "<missing>".
std::string ReportValue(const std::string& report, const std::string& key);

