// Room for the payload beneath the target folders: room in the texts (every
// path the installer builds lives in a 260-byte buffer) and room on the
// disks. A folder without either is refused before anything is created.
#pragma once

#include <windows.h>

// The longest install and work folders (trailing separators not counted)
// that the embedded payload still fits beneath. registry: the install
// folder also goes into the uninstall entry and the file-type commands.
size_t MaxInstallFolderChars(bool registry);
size_t MaxWorkFolderChars();

// Room for a refusal's text: a path and a sentence or two.
const size_t kRoomProblemBytes = MAX_PATH + 300;

// The payload passed its check; otherwise false, and problem
// (kRoomProblemBytes) says that the installer is damaged. Waits for the
// check's verdict: a page awaits it first (AwaitPayloadVerdict).
bool PayloadIntact(char* problem);
// True when the folder leaves room in its texts for the payload; otherwise
// false, and problem says it is too long and what is allowed, for the
// caller to show with the name of its field.
bool InstallFolderFits(const char* folder, bool registry, char* problem);
bool WorkFolderFits(const char* folder, char* problem);
// The three together, for a caller without fields (Run).
bool TargetFoldersFit(const char* installDir, const char* workDir, bool registry, char* problem);

// True when the volumes of both folders (full paths, which need not exist
// yet) have the free space that the payload's files take; one volume for
// both counts them together. A share's free space is asked of the share. Otherwise false, with problem saying how much
// is needed and how much is free.
bool TargetSpaceSuffices(const char* installDir, const char* workDir, char* problem);
