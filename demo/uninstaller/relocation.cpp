#include "demo/uninstaller/relocation.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/common/command_line.h"
#include "demo/common/install_paths.h"

namespace {

// A unique name in the temporary folder; an earlier run's copy that is
// still waiting for a restart keeps its name.
bool CopyIntoTemporaryFolder(const char* originalExe, char* copy, char* temporaryFolder) {
  DWORD length = GetTempPathA(MAX_PATH, temporaryFolder);
  if (length == 0 || length >= MAX_PATH) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::sprintf(name, "VantorelUninstall-%lu-%d.exe", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    if (!JoinPath(copy, temporaryFolder, name)) return false;
    if (CopyFileA(originalExe, copy, TRUE)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
  }
  return false;
}

HANDLE HandleFromText(const std::string& text) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoul(text.c_str(), NULL, 10)));
}

}  // namespace

bool StartWorkerCopy(const char* originalExe, bool quiet, HANDLE* resultPipe) {
  *resultPipe = NULL;
  char copy[MAX_PATH];
  char temporaryFolder[MAX_PATH];
  if (!CopyIntoTemporaryFolder(originalExe, copy, temporaryFolder)) return false;

  HANDLE self = NULL;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
  HANDLE pipeRead = NULL;
  HANDLE pipeWrite = NULL;
  if (quiet) {
    SECURITY_ATTRIBUTES inheritable = {sizeof(SECURITY_ATTRIBUTES), NULL, TRUE};
    if (CreatePipe(&pipeRead, &pipeWrite, &inheritable, 0)) {
      SetHandleInformation(pipeRead, HANDLE_FLAG_INHERIT, 0);
    } else {
      pipeRead = pipeWrite = NULL;
    }
  }

  std::string commandLine = std::string("\"") + copy + "\" /worker " +
                            std::to_string(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(self))) + " " +
                            std::to_string(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(pipeWrite))) +
                            " \"" + originalExe + "\"" + (quiet ? " /quiet" : "");
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back(0);
  STARTUPINFOA startup;
  ZeroMemory(&startup, sizeof(startup));
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process;
  // The worker runs in the temporary folder: a process whose current folder
  // is the install folder would keep that folder from being removed.
  BOOL started = CreateProcessA(copy, &writable[0], NULL, NULL, TRUE, 0, NULL, temporaryFolder, &startup, &process);
  if (self) CloseHandle(self);
  if (pipeWrite) CloseHandle(pipeWrite);
  if (!started) {
    if (pipeRead) CloseHandle(pipeRead);
    DeleteFileA(copy);
    return false;
  }
  // The worker's final message would otherwise open behind other windows.
  AllowSetForegroundWindow(process.dwProcessId);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  *resultPipe = pipeRead;
  return true;
}

DWORD ReceiveWorkerResult(HANDLE resultPipe, DWORD failureCode) {
  if (!resultPipe) return failureCode;
  DWORD code = 0;
  DWORD got = 0;
  // Fails (broken pipe) when the worker ended without sending anything.
  if (!ReadFile(resultPipe, &code, sizeof(code), &got, NULL) || got != sizeof(code)) code = failureCode;
  CloseHandle(resultPipe);
  return code;
}

bool ParseWorkerArguments(const char* commandLine, WorkerArguments* arguments) {
  std::vector<std::string> parts = SplitCommandLine(commandLine);
  if (parts.size() < 5 || lstrcmpiA(parts[1].c_str(), "/worker") != 0) return false;
  arguments->starter = HandleFromText(parts[2]);
  arguments->resultPipe = HandleFromText(parts[3]);
  if (!CopyPathText(arguments->originalExe, parts[4].c_str())) return false;
  arguments->quiet = false;
  for (size_t i = 5; i < parts.size(); ++i) {
    if (lstrcmpiA(parts[i].c_str(), "/quiet") == 0) arguments->quiet = true;
  }
  return true;
}

void SendWorkerResult(HANDLE* resultPipe, DWORD code) {
  if (!*resultPipe) return;
  DWORD written = 0;
  WriteFile(*resultPipe, &code, sizeof(code), &written, NULL);
  CloseHandle(*resultPipe);
  *resultPipe = NULL;
}

void WaitForStarterEnd(HANDLE starter) {
  if (!starter) return;
  // The starter ends right after it has started the worker, or, with /quiet,
  // right after it has the result; a minute is far more than either takes.
  WaitForSingleObject(starter, 60000);
  CloseHandle(starter);
}

void ScheduleOwnDeletion() {
  char self[MAX_PATH];
  DWORD length = GetModuleFileNameA(NULL, self, sizeof(self));
  if (length == 0 || length >= sizeof(self)) return;
  MoveFileExA(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
}
