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
