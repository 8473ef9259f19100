#include "payload/directory.h"

#include <strsafe.h>

#include <cstring>

#include "payload/payload_limits.h"
#include "payload/reparse_guard.h"
#include "payload/run_journal.h"
#include "payload/test_end.h"
#include "shell/captions.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"

namespace {

bool CreateOne(const char* path, bool shared) {
  return shared ? CreateSharedDirectory(path) : CreateDirectory1251(path, NULL) != FALSE;
}

const char* ReasonFor(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
      return "\nНевозможно создать указанную директорию, неизвестный путь";
    case ERROR_ACCESS_DENIED:
      return "\nНевозможно создать указанную директорию, нет прав";
  }
  return "\nНевозможно создать указанную директорию";
}

}  // namespace

void FolderFailureText(const char* folder, DWORD error, char* message) {
  // Cut, never overrun: the room is proved by the sizes, and a longer folder
  // (no caller has one) still stays inside the buffer.
  message[0] = 0;
  StringCchCopyA(message, kFolderFailureBytes, folder);
  StringCchCatA(message, kFolderFailureBytes, ReasonFor(error));
}

bool FolderIsThere(const char* folder) {
  char asked[MAX_PATH];
  if (CopyPath(asked, folder) != S_OK) return false;
  // A root is asked with its separator: "C:" alone is the drive's current
  // folder, and a share's name alone is no folder on every system.
  if (IsVolumeRoot(asked) && !IsPathSeparator(asked[std::strlen(asked) - 1]) && AppendPath(asked, "\\") != S_OK)
    return false;
  DWORD attributes = GetFileAttributes1251(asked);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool EnsureDirectoryPath(HWND owner, char* path, bool shared, bool* made) {
  if (made) *made = false;
  int n = int(std::strlen(path));
  while (n > 0 && IsPathSeparator(path[n - 1])) path[--n] = 0;
  // The working copy has the caller's MAX_PATH bytes; a text that is longer
  // is not a path this installer can make.
  if (n > MAX_PATH - 1) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (owner) {
      char message[kFolderFailureBytes];
      FolderFailureText(path, ERROR_FILENAME_EXCED_RANGE, message);
      MessageBox1251(owner, message, kErrorCaption, MB_OK);
    }
    return false;
  }

  // Backslashes only, from here on and for the caller.
  for (int i = 0; i < n; ++i)
    if (path[i] == '/') path[i] = '\\';

  // A volume's root ("C:" once its separator is cut, "\\server\share") is
  // never made: it is there or it is not.
  if (IsVolumeRoot(path) && FolderIsThere(path)) return true;

  // Shared folders lie where others can make folders too: nothing is made
  // through a link one of them planted (payload/reparse_guard.h).
  if (shared) {
    char link[MAX_PATH];
    if (!FreeOfReparsePoints(path, link)) {
      SetLastError(ERROR_REPARSE_ATTRIBUTE_CONFLICT);
      if (owner) {
        char message[2 * kFolderFailureBytes];
        StringCchPrintfA(message, sizeof(message), "%s\n%s", link, kReparsePointText);
        MessageBox1251(owner, message, kErrorCaption, MB_OK);
      }
      return false;
    }
  }

  char working[MAX_PATH];
  int length = 0;
  bool separatorSeen = false;
  for (int i = 0; i < n; ++i) {
    if (path[i] == '\\') {
      // The text before the first separator is a drive (or nothing) and is
      // never created by itself; every later prefix is, and only the last
      // creation's result counts.
      if (separatorSeen) {
        working[length] = 0;
        // A run's folders go again when the run is undone.
        if (!RecordFolder(working)) return false;
        CreateOne(working, shared);
        NoteChangeForTest();
      }
      separatorSeen = true;
    }
    working[length++] = path[i];
  }
  working[length] = 0;

  if (!RecordFolder(working)) return false;
  if (CreateOne(working, shared)) {
    NoteChangeForTest();
    if (made) *made = true;
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return true;
  if (owner) {
    char message[kFolderFailureBytes];
    FolderFailureText(working, error, message);
    MessageBox1251(owner, message, kErrorCaption, MB_OK);
  }
  return false;
}

DWORD MergeUsersGrant(PACL present, PACL* merged) {
  *merged = NULL;
  PSID users = NULL;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0,
                                0, 0, 0, &users))
    return GetLastError();
  EXPLICIT_ACCESS_A grant = {};
  grant.grfAccessPermissions = GENERIC_ALL;
  grant.grfAccessMode = GRANT_ACCESS;
  grant.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  grant.Trustee.pMultipleTrustee = NULL;
  grant.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  grant.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  grant.Trustee.TrusteeType = TRUSTEE_IS_GROUP;
  grant.Trustee.ptstrName = (LPSTR)users;
  DWORD status = SetEntriesInAclA(1, &grant, present, merged);
  FreeSid(users);
  return status;
}

bool CreateSharedDirectory(const char* path) {
  if (!CreateDirectory1251(path, NULL)) return false;
  HANDLE folder = CreateFile1251(path, WRITE_DAC | READ_CONTROL, 0, NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 NULL);
  if (folder == INVALID_HANDLE_VALUE) return false;
  // The grant is added to what the folder inherited, not put in its place.
  // It is best effort: a folder that exists counts as created.
  PACL present = NULL;
  PSECURITY_DESCRIPTOR descriptor = NULL;
  GetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, &present, NULL, &descriptor);
  PACL merged = NULL;
  MergeUsersGrant(present, &merged);
  if (merged)
    SetSecurityInfo(folder, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, NULL, NULL, merged, NULL);
  LocalFree(merged);
  LocalFree(descriptor);
  CloseHandle(folder);
  return true;
}
