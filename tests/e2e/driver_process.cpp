// Starting the programs under test and waiting for their end.
#include <string.h>
#include <wchar.h>

#include "tests/e2e/driver.h"
#include "tests/support/wide_text.h"

namespace {

// Starts a program through CreateProcessW and holds its handles for as long as a scenario needs
// it. StartInstaller goes through StartProgram, which builds the environment block and the quoted
// command line and returns a Process by value. That object then tells whether the program still
// runs, waits for its exit code, and ends a program that is still running when the object is
// destroyed, so a failed scenario leaves no installer behind.
std::wstring NameOf(const std::wstring& entry) { return entry.substr(0, entry.find(L'=', 1)); }

// The driver's environment with the given entries replaced or added, as the
// block that CreateProcessW takes with CREATE_UNICODE_ENVIRONMENT (entries
// ending in zeros, then one more). Wide, so that the values that the
// system's code page cannot hold pass unchanged.
std::wstring EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::wstring> entries;
  WCHAR* block = GetEnvironmentStringsW();
  for (const WCHAR* p = block; *p; p += wcslen(p) + 1) entries.push_back(p);
  FreeEnvironmentStringsW(block);
  for (const std::string& text : extra) {
    std::wstring add = TextToWide(text);
    bool replaced = false;
    for (std::wstring& entry : entries) {
      // Names compare without case, as Windows treats them. NameOf looks for "=" from index 1, so
      // a hidden entry such as "=C:=C:\dir" has the name "=C:" and not an empty one.
      if (_wcsicmp(NameOf(entry).c_str(), NameOf(add).c_str()) == 0) {
        entry = add;
        replaced = true;
      }
    }
    if (!replaced) entries.push_back(add);
  }
  std::wstring result;
  for (const std::wstring& entry : entries) result += entry + L'\0';
  result += L'\0';
  return result;
}

}  // namespace

// The source is left without handles, so its destructor returns at once; otherwise it would end
// the program that now belongs to the new object.
Process::Process(Process&& other) noexcept : info_(other.info_) { other.info_ = PROCESS_INFORMATION(); }

Process::~Process() {
  if (!info_.hProcess) return;
  if (Running()) {
    TerminateProcess(info_.hProcess, 0xDEAD);
    WaitForSingleObject(info_.hProcess, 5000);
  }
  CloseHandle(info_.hThread);
  CloseHandle(info_.hProcess);
}

bool Process::Running() const {
  // A zero timeout only polls: WAIT_TIMEOUT means that the process has not ended.
  return info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::WaitExit(DWORD timeoutMs) {
  if (!info_.hProcess) Fail("no process was started");
  if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
    Fail("the process %lu still runs after %lu ms; its windows: %s", info_.dwProcessId, timeoutMs,
         DescribeWindows(*this).c_str());
  DWORD code = 0;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

Process StartProgram(const std::string& exe, const std::vector<std::string>& extraEnvironment,
                     const std::string& workingDir, const std::string& arguments) {
  std::wstring wideExe = TextToWide(exe);
  // A named string, because CreateProcessW may write into the command line buffer.
  std::wstring commandLine = L"\"" + wideExe + L"\"" + (arguments.empty() ? L"" : L" " + TextToWide(arguments));
  std::wstring environment = EnvironmentBlock(extraEnvironment);
  std::wstring folder = TextToWide(workingDir);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  Process process;
  if (!CreateProcessW(wideExe.c_str(), &commandLine[0], NULL, NULL, FALSE, CREATE_UNICODE_ENVIRONMENT,
                      &environment[0], workingDir.empty() ? NULL : folder.c_str(), &startup, &process.info_))
    Fail("cannot start %s (error %lu)", exe.c_str(), GetLastError());
  return process;
}

Process StartInstaller(const std::vector<std::string>& extraEnvironment, const std::string& exe) {
  Step("start the installer");
  return StartProgram(exe.empty() ? InstallerPath() : exe, extraEnvironment);
}
