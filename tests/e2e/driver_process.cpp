// Starting the programs under test and waiting for their end.
#include <string.h>

#include "tests/e2e/driver.h"

namespace {

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=', 1)); }

// The driver's environment with the given entries replaced or added, as the
// block that CreateProcess takes (entries ending in zeros, then one more).
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  char* block = GetEnvironmentStringsA();
  for (const char* p = block; *p; p += strlen(p) + 1) entries.push_back(p);
  FreeEnvironmentStringsA(block);
  for (const std::string& add : extra) {
    bool replaced = false;
    for (std::string& entry : entries) {
      if (_stricmp(NameOf(entry).c_str(), NameOf(add).c_str()) == 0) {
        entry = add;
        replaced = true;
      }
    }
    if (!replaced) entries.push_back(add);
  }
  std::string result;
  for (const std::string& entry : entries) result += entry + '\0';
  result += '\0';
  return result;
}

}  // namespace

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
                     const std::string& workingDir) {
  std::string commandLine = "\"" + exe + "\"";
  std::string environment = EnvironmentBlock(extraEnvironment);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  Process process;
  if (!CreateProcessA(exe.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, &environment[0],
                      workingDir.empty() ? NULL : workingDir.c_str(), &startup, &process.info_))
    Fail("cannot start %s (error %lu)", exe.c_str(), GetLastError());
  return process;
}

Process StartInstaller(const std::vector<std::string>& extraEnvironment, const std::string& exe) {
  Step("start the installer");
  return StartProgram(exe.empty() ? InstallerPath() : exe, extraEnvironment);
}
