// The files that a run replaces are kept until the run stands. Before the
// extraction writes over a file, the file is renamed beside itself (same
// folder, so the same volume: a rename, never a copy) to its name followed
// by ".vantorel-old" and, when that name is taken, a digit. In an Install or
// Repair the run journal (payload/run_journal.h) records the write and the
// kept name first, and undoes or finishes the run from that record; in Run
// the pair is recorded with the written file (g_extractedFiles).
// A failed or cancelled run puts every file back as it was; a successful
// one deletes the kept files.
//
// Kept files that earlier runs ended by force left without a record (an
// older installer's, or a record lost with the disk's cache) are settled
// before a run writes, however many there are: none blocks the run, and
// none is left once it stands.
//
// Work data that the user changed since the installation wrote it is not
// lost to a run that writes it again: it is renamed beside the payload's
// version, under its name followed by ".user-copy" (a number from 2 when
// taken), and stays there. The user's copy goes beside rather than the
// payload's: the run is asked to put the installation back as it was made,
// and the user's version stays at hand under a name that says what it is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "integration/installation_log.h"

enum KeepResult {
  kKept,         // kept (or nothing was there); the file may be written
  kCannotKeep,   // in use, access denied, read-only, or no free name: never written over
  kNotRecorded,  // the run journal could not record it: nothing may be changed
};

// Renames the file at path aside and puts the new name into aside (MAX_PATH
// bytes); aside is empty when there is no file to keep.
KeepResult KeepPreviousFile(const char* path, char* aside);
// The same for a shortcut the run saves, outside the installation's folders.
KeepResult KeepPreviousShortcut(const char* link, char* aside);

// Before a work file of the payload (its bytes data, size long) is written
// at path in an Install or Repair: when the file there is neither the
// payload's version nor what the installation's log says was written, it is
// renamed to its user copy, whose path goes into copy (MAX_PATH bytes) and
// into UserCopies; copy is empty otherwise.
KeepResult KeepUsersChangedFile(const char* path, const unsigned char* data, uint64_t size, char* copy);
// The user copies this run made, one full path a line ("" when none).
const char* UserCopies();

// What the earlier runs of the installation wrote, from its log: the
// checksums that tell a changed file from an installed one.
void KnowInstalledFiles(const InstallationLog& log, const char* installDir, const char* workDir);

// Before a run writes a container beneath targetFolder: the kept copies
// beside its files are settled. When the file is what the log says was
// written, they are dropped; otherwise the copy that is what the log says
// (without a log: the oldest), the file as the installation had it before
// the runs that did not stand, goes back in its place and the others are
// dropped (a copy in use at the next restart).
void SettleKeptFiles(const void* container, uint32_t count, const char* targetFolder);
// The same for one file (workpath, the log).
void SettleKeptFile(const char* path);

// Run without installing: undoes the recorded writes, latest first: deletes
// each written file and renames its kept file back. False when a kept file
// could not be put back; their paths, one a line, are then in unrestored
// (cut to bytes). Once only: a second call would delete the files the first
// put back.
bool RollBackFiles(char* unrestored, size_t bytes);

// Run without installing, after it succeeded: deletes the kept files of the
// written files. A file in use is deleted at the next restart.
void DropKeptFiles();
