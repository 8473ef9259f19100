// The files that a run replaces are kept until the run stands. Before the
// extraction writes over a file, the file is renamed beside itself (same
// folder, so the same volume: a rename, never a copy) to its name followed
// by ".vantorel-old" and, when that name is taken, a digit; the pair is
// recorded with the written file (g_keptFiles beside g_extractedFiles, one
// place each, so both records have the same limit). A failed or cancelled
// run puts every file back as it was; a successful one deletes the kept
// files. A run ended by force leaves at most kept files under those names,
// and the next successful run into the same folders deletes them.
#pragma once

#include <cstddef>

// Renames the file at path aside and puts the new name into aside (MAX_PATH
// bytes); aside is empty when there is no file to keep. False when a file
// is there but cannot be renamed (in use, access denied, no free name) or
// is read-only.
bool KeepPreviousFile(const char* path, char* aside);

// Undoes the recorded writes, latest first: deletes each written file and
// renames its kept file back. False when a kept file could not be put
// back; their paths, one a line, are then in unrestored (cut to bytes).
// Once only: a second call would delete the files the first put back.
bool RollBackFiles(char* unrestored, size_t bytes);

// After a successful run: deletes every kept file of the written files,
// also those an earlier run ended by force left behind. A file in use is
// deleted at the next restart.
void DropKeptFiles();
