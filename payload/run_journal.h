// The run journal on the machine (its text: payload/run_journal_format.h).
// Compiled into the installer and the demo uninstaller alike; it keeps no
// state of either beyond the one run under way in the process.
//
// A run that changes an installation:
//   TakeRunLock                 one program at a time changes an installation
//   BeginRun                    the run's values under HKLM (kRunKeyPath: its
//                               kind and folders, so that the next start finds
//                               the journal even before any uninstall entry
//                               exists, in a key only administrators may
//                               write), then the journal file with its head
//   Record...                   each change, before it is made
//   CommitRun, FinishRun        the run stands: the commit, then its kept
//                               files dropped, the journal and the values
//                               deleted
//   or UndoRun                  the run failed or was cancelled: everything
//                               it recorded put back, then the same deletion
//   ReleaseRunLock
// A process ended anywhere in between leaves the values and the journal;
// FindUnfinishedRun and SettleUnfinishedRun, at the next start of the
// installer or the uninstaller, undo the run or finish it.
//
// What a journal can make a program delete or rename stays inside the two
// folders that the values under HKLM name (a journal whose head names
// others is not acted on), never through a link, and its registry records
// act only on the keys and values an installation writes.
#pragma once

#include <windows.h>

#include <cstddef>

#include "integration/installation_log.h"
#include "payload/run_journal_format.h"

// Below HKEY_LOCAL_MACHINE, in the view of the installation's entry.
extern const char kRunKeyPath[];

// The lock: a named mutex, so that it is free again when its holder ends
// by force. Held by the thread that took it. False when another process
// holds it.
bool TakeRunLock();
void ReleaseRunLock();

// ---------------------------------------------------------------- the run under way

// False when the run's record could not be begun (the values or the file
// could not be written): the run must change nothing then.
bool BeginRun(RunKind kind, const char* installDir, const char* workDir, bool is64BitOs);
// Whether BeginRun began a run that has not ended yet in this process.
bool RunUnderWay();

// Each is called right before the change, with full paths below one of the
// run's two folders (shortcuts: their own full paths). False when the record
// could not be written: the change must not be made then. Without a run
// under way they record nothing and return true.
bool RecordFileWrite(const char* path, const char* kept);  // kept: "" when nothing is there
bool RecordUserCopy(const char* path, const char* copy);
// A folder about to be made along a path: recorded only when it lies below
// one of the run's folders and is not there yet (true otherwise).
bool RecordFolder(const char* folder);
bool RecordShortcut(const char* link, const char* kept);
// A file about to be deleted: recorded only when it lies below one of the
// run's folders (a Remove is only finished, never undone).
bool RecordDeletion(const char* path);
// The registry places an installation writes (integration/installation_record.h);
// any other is refused. RecordValue records a value as it was read before
// the registration writes it (ReadFileTypeValues, integration/registration.h,
// whose one reading the installation log shares). RecordMissingKeys records
// each key along the path (below a key shared with other programs) that is
// not there yet, so that undoing deletes it. RecordKeyValues records every
// value of a key that is the installation's alone (the uninstall entry), or
// that it is not there yet; undoing makes the key hold exactly those values
// again.
bool RecordValue(RegistryRoot root, const PreviousValue& before);
bool RecordMissingKeys(RegistryRoot root, const char* key);
bool RecordKeyValues(RegistryRoot root, const char* key);

// The run stands: written through to the disk before anything is dropped.
bool CommitRun();
// After CommitRun: the kept files dropped (a file in use at the next
// restart), the journal and the values deleted.
void FinishRun();
// Instead of CommitRun: every recorded change undone, latest first. False,
// with the paths that could not be put back one a line in unrestored (cut
// to bytes), when something stayed; the journal and the values then stay
// too, so that the next start tries again.
bool UndoRun(char* unrestored, size_t bytes);

// ---------------------------------------------------------------- at a start

struct UnfinishedRun {
  bool found;       // the values of a run are there
  RunKind kind;
  char installDir[kPathTextBytes];
  char workDir[kPathTextBytes];
  bool journal;     // its journal file is there
  bool readable;    // and ReadJournalText takes it, with the same folders
  bool committed;
};

// Looks for the values of a run that did not end; reads its journal.
void FindUnfinishedRun(bool is64BitOs, UnfinishedRun* run);

enum SettleOutcome {
  kSettledNothing,   // no run, or one that had changed nothing
  kSettledUndone,    // an Install or Repair undone
  kSettledFinished,  // an Install or Repair that had stood, finished
  kSettleFailed,     // something could not be put back, or the journal is damaged: it stays
};
// An Install or Repair: undone or finished as its journal says. The caller
// holds the run lock. A Remove is left as it is (it is finished by running
// Remove again). unrestored as for UndoRun.
SettleOutcome SettleUnfinishedRun(const UnfinishedRun& run, bool is64BitOs, char* unrestored, size_t bytes);

// A Remove's journal file goes before the install folder can: closed and
// deleted, while the values still say that a Remove is under way.
void CloseRemoveJournal();
// The one line that tells the user what came of a run found unfinished, in
// code page 1251: for an Install or Repair undone or finished, a Remove that
// waits to be finished, or one that could not be settled (followed by what
// stayed, one a line); NULL when there is nothing to tell.
const char* SettledRunText(RunKind kind, SettleOutcome outcome);

// Deletes the journal (if it is still there) and the values of a run: a
// Remove once the uninstall entry is gone, or a run that changed nothing.
void ForgetRun(const char* installDir, bool is64BitOs);
