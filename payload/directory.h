// Creation of the folders the installer writes into.
#pragma once

#include <windows.h>
#include <aclapi.h>

// Creates every missing folder along path (a 260-byte buffer, rewritten in
// place: trailing separators cut, slashes turned into backslashes). Only the
// last creation decides; a name that exists already counts as success. With
// an owner, a failure is explained in a message box; without, it is silent.
// shared: every folder is made by CreateSharedDirectory, and a path through
// a reparse point below its start folder (payload/reparse_guard.h) is
// refused before anything is made (ERROR_REPARSE_ATTRIBUTE_CONFLICT; with an
// owner, the message names the link). made, when given, tells whether the
// last folder of the path was made by this call (it was not there before).
// A volume's root ("C:", "\\server\share") is never made: one that is
// there is success.
bool EnsureDirectoryPath(HWND owner, char* path, bool shared, bool* made = NULL);

// The folder exists (a drive's root "C:" or a share's "\\server\share"
// asked with its separator), and is a folder.
bool FolderIsThere(const char* folder);

// The failure message: the folder followed by the reason for error, in a
// buffer of kFolderFailureBytes (room for the longest path and the longest
// reason; a longer folder is cut, never written past the buffer).
const int kFolderFailureBytes = MAX_PATH + 64;
void FolderFailureText(const char* folder, DWORD error, char* message);

// Creates one folder and grants the local Users group full access to it,
// inherited by all that is later created beneath. False when the folder
// existed or could not be made or opened; the last error says why. An
// existing folder is never touched.
bool CreateSharedDirectory(const char* path);

// Merges the Users grant into an access list (present may be NULL); the
// new list is LocalAlloc'ed into *merged. Returns SetEntriesInAcl's status.
DWORD MergeUsersGrant(PACL present, PACL* merged);
