// Links planted below the folders the elevated installer writes into. The
// work folder lies below %ALLUSERSPROFILE% and gives the Users group full
// access; the run folder has a fixed name below the user's %TEMP%. Any
// program of any user can make folders there, and a junction or symbolic
// link among them (named like the maker's folder or a payload folder,
// pointing into a system folder) would have the installer write wherever
// it points. The installer never makes reparse points itself, so every one
// found there is refused.
#pragma once

#include <windows.h>

#include <cstdint>

extern const char kReparsePointText[];

// The folder from which a path is checked: %ALLUSERSPROFILE% or %TEMP% when
// the path lies within one of them (the system's and the user's own folders,
// which stay as they are), else the root of the path's volume ("C:\",
// "\\server\share\"). Into start, a buffer of MAX_PATH bytes, without a
// trailing backslash except for a drive's root. False when the path has no
// volume part (a relative path).
bool ReparseCheckStart(const char* path, char* start);

// True when no part of path below its start folder, down to path itself, is
// a reparse point; parts that do not exist yet end the check (nothing lies
// below them). On false, found (MAX_PATH bytes) names the first reparse
// point, or holds the path when it is longer than a path. A relative path
// has no start folder and passes: the installer's paths are all absolute.
bool FreeOfReparsePoints(const char* path, char* found);

// Every place a container's files would take below targetFolder, as the
// extraction builds them (targetFolder, relativeDir, the file name). On
// false, found names the reparse point.
bool ContainerFreeOfReparsePoints(const void* container, uint32_t count, const char* targetFolder, char* found);

// ---------------------------------------------------------------- acting without following a link

// Deleting or removing where a link may have been planted (the uninstaller,
// Remove): every folder from the check start of a path down to the folder
// of the target is opened without following a reparse point, checked, and
// held open without FILE_SHARE_DELETE while the target is acted on, so that
// no folder on the way can be renamed or swapped for a link meanwhile.
// Under Wine a Unix symbolic link to a folder shows as a reparse point by
// its path only (not by its handle), and one to a file not at all; both
// are looked at.
const int kMaxHeldFolders = 64;

struct HeldFolders {
  HANDLE handles[kMaxHeldFolders];
  int count;
};

enum HoldResult {
  kHoldHeld,     // every folder down to folder is held
  kHoldMissing,  // a folder on the way does not exist: nothing lies below it
  kHoldLink,     // found names the reparse point
  kHoldFailed,   // a folder could not be opened (in use, access denied)
};

// Holds folder and every folder above it below its check start (or below
// start when it is given: a trusted folder such as a shell folder).
// Release it in every case but kHoldFailed/kHoldMissing/kHoldLink, which
// hold nothing.
HoldResult HoldFolderChain(const char* folder, const char* start, HeldFolders* held, char* found);
void ReleaseFolderChain(HeldFolders* held);

enum GuardedResult {
  kGuardedDone,    // gone, or never there
  kGuardedLink,    // found names the link; nothing was done through it
  kGuardedFailed,  // still there (in use, access denied)
};

// In a held folder: deletes the file at path when it is not a link itself
// (a read-only one is made writable first).
GuardedResult DeleteFileInHeldFolder(const char* path, char* found);
// In a held folder: removes the folder at path when it is empty and not a
// link. A folder that is not empty stays and counts as done.
GuardedResult RemoveFolderInHeldFolder(const char* path, char* found);
