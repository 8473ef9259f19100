// A target folder's text: a folder the user typed, taken exactly as typed
// or refused (the rules it must keep before the installer creates anything
// beneath it, and its canonical form, which every later step uses), and a
// folder an installation registered, which Repair takes as it is.
#pragma once

#include <windows.h>

// Room for a refusal's text: a path and a sentence or two.
const size_t kFolderProblemBytes = MAX_PATH + 300;

// Checks typed (the edit's wide text) and writes its canonical 1251 form
// into folder (260 bytes): ".." and "." resolved, slashes and doubled
// separators made single backslashes, a "\\?\" or "\\?\UNC\" prefix
// dropped, no trailing separator. A drive's folder ("C:\Apps") or a network
// share's ("\\server\share\Apps": an elevated installer sees no mapped
// drive), the server and the share named by the same rules as every other
// part. Refused, with problem (kFolderProblemBytes) saying why: text code
// page 1251 cannot hold exactly, a path that is neither, a part ending in a
// dot or a space, a device name or a character Windows forbids as a part, a
// path too long, the root of a drive or of a share, a folder in or beneath
// the Windows folder, and a path one of whose existing parts is a file.
// Nothing is created.
bool CanonicalTargetFolder(const wchar_t* typed, char* folder, char* problem);

// A folder an installation recorded (its uninstall entry's InstallLocation,
// its workpath file's folder), taken as it is written: whatever a typed
// folder must keep today, the installation is there, and Repair has no
// other folder to mend. Into folder (260 bytes) with slashes made
// backslashes and trailing separators cut, so that a drive's root is "C:",
// the form an earlier version recorded and every joined path expects
// ("C:" + "\Vantorel.exe"). Refused only when the text names no full path:
// neither "C:" nor a drive's or a share's folder; folder is then left as it
// was.
bool RegisteredTargetFolder(const char* registered, char* folder, char* problem);

// The folder as the page shows it (260 bytes): a drive's root "C:" as "C:\",
// anything else as it is.
void ShownTargetFolder(const char* folder, char* shown);
