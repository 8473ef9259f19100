#include "demo/uninstaller/relocation.h"

#include <aclapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/common/command_line.h"
#include "demo/common/install_paths.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"

#ifndef SECURITY_MAX_SID_SIZE
#define SECURITY_MAX_SID_SIZE 68
#endif

namespace {

const char kCopyFolderStem[] = "VantorelUninstall-";
const char kCopyName[] = "Uninstall.exe";

// A fresh folder below the temporary folder, made by this run with the
// private list, and the copy in it. The temporary folder itself is open to
// other programs of the user (and to anything else that runs as the user),
// which may leave DLLs there under system names.
bool CopyIntoPrivateFolder(const char* originalExe, char* copy, char* folder, char* temporaryFolder,
                           wchar_t* unspellableTemp) {
  DWORD length = GetTempPath1251(MAX_PATH, temporaryFolder, unspellableTemp);
  if (length == 0 || length >= MAX_PATH) return false;
  char stem[64];
  std::sprintf(stem, "%s%lu", kCopyFolderStem, static_cast<unsigned long>(GetCurrentProcessId()));
  if (!CreatePrivateFolder(temporaryFolder, stem, folder)) return false;
  if (JoinPath(copy, folder, kCopyName) && CopyFile1251(originalExe, copy, TRUE)) return true;
  DeleteFile1251(copy);
  RemoveDirectory1251(folder);
  return false;
}

HANDLE HandleFromText(const std::string& text) {
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::strtoul(text.c_str(), NULL, 10)));
}

}  // namespace

bool StartWorkerCopy(const char* originalExe, bool quiet, HANDLE* resultPipe, wchar_t* unspellableTemp) {
  *resultPipe = NULL;
  char copy[MAX_PATH];
  char folder[MAX_PATH];
  char temporaryFolder[MAX_PATH];
  if (!CopyIntoPrivateFolder(originalExe, copy, folder, temporaryFolder, unspellableTemp)) return false;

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
  BOOL started = CreateProcess1251(copy, &writable[0], TRUE, 0, temporaryFolder, &startup, &process);
  if (self) CloseHandle(self);
  if (pipeWrite) CloseHandle(pipeWrite);
  if (!started) {
    if (pipeRead) CloseHandle(pipeRead);
    DeleteFile1251(copy);
    RemoveDirectory1251(folder);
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
  if (parts.size() < 5 || !SameNames1251(parts[1].c_str(), "/worker")) return false;
  arguments->starter = HandleFromText(parts[2]);
  arguments->resultPipe = HandleFromText(parts[3]);
  if (CopyPath(arguments->originalExe, parts[4].c_str()) != S_OK) return false;
  arguments->quiet = false;
  for (size_t i = 5; i < parts.size(); ++i) {
    if (SameNames1251(parts[i].c_str(), "/quiet")) arguments->quiet = true;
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
  DWORD length = GetModuleFileName1251(NULL, self, sizeof(self));
  if (length == 0 || length >= sizeof(self)) return;
  MoveFileEx1251(self, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  // The folder after the file: at the restart it is empty by then. Only a
  // folder that a starter made for its copy; a worker started from anywhere
  // else leaves its folder alone.
  char folder[MAX_PATH];
  ParentFolder(self, folder);
  const char* name = PathFindFileName1251(folder);
  if (std::strncmp(name, kCopyFolderStem, sizeof(kCopyFolderStem) - 1) == 0)
    MoveFileEx1251(folder, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
}

bool BuildPrivateFolderAcl(PACL* acl) {
  *acl = NULL;
  BYTE userBytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  HANDLE token = NULL;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  DWORD size = 0;
  BOOL gotUser = GetTokenInformation(token, TokenUser, userBytes, sizeof(userBytes), &size);
  CloseHandle(token);
  if (!gotUser) return false;
  PSID user = reinterpret_cast<TOKEN_USER*>(userBytes)->User.Sid;

  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID system = NULL;
  PSID administrators = NULL;
  bool built = false;
  if (AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, &system) &&
      AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                               0, 0, &administrators)) {
    PSID trustees[] = {system, administrators, user};
    EXPLICIT_ACCESS_A entries[3];
    ZeroMemory(entries, sizeof(entries));
    for (int i = 0; i < 3; ++i) {
      entries[i].grfAccessPermissions = GENERIC_ALL;
      entries[i].grfAccessMode = SET_ACCESS;
      entries[i].grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
      entries[i].Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
      entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
      entries[i].Trustee.TrusteeType = i == 2 ? TRUSTEE_IS_USER : TRUSTEE_IS_WELL_KNOWN_GROUP;
      entries[i].Trustee.ptstrName = static_cast<LPSTR>(trustees[i]);
    }
    // No old list: these three entries are the whole list.
    built = SetEntriesInAclA(3, entries, NULL, acl) == ERROR_SUCCESS && *acl;
  }
  if (system) FreeSid(system);
  if (administrators) FreeSid(administrators);
  return built;
}

bool CreatePrivateFolder(const char* parent, const char* stem, char* folder) {
  folder[0] = 0;
  PACL acl = NULL;
  if (!BuildPrivateFolderAcl(&acl)) return false;
  SECURITY_DESCRIPTOR descriptor;
  // Protected: nothing that the temporary folder passes on to its children
  // (a grant to everybody, say) is added to the three entries.
  bool ready = InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) &&
               SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  SECURITY_ATTRIBUTES attributes = {sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
  bool created = false;
  // CreateDirectory makes the folder or fails: a name that exists (a
  // folder or a file somebody put there) is never taken over.
  for (int attempt = 0; ready && attempt < 100 && !created; ++attempt) {
    char name[96];
    std::sprintf(name, "%.60s-%d", stem, attempt);
    if (!JoinPath(folder, parent, name)) break;
    if (CreateDirectory1251(folder, &attributes)) {
      created = true;
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
      break;
    }
  }
  LocalFree(acl);
  if (!created) folder[0] = 0;
  return created;
}
