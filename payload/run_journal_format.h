// The run journal's text (payload/run_journal.h keeps it on the machine):
// the record that a run changing an installation (Install, Repair, Remove)
// keeps of itself, so that a run ended by force (power loss, a killed
// process) is undone or finished at the next start instead of leaving half
// an installation that nothing can list or remove.
//
// Written ahead: every change is recorded before it is made, so a run ended
// anywhere has recorded at least what it did. An Install or Repair that did
// not reach its commit is undone from the record (kept files put back over
// what it wrote, its new files and folders deleted, registry values and
// shortcuts put back); one that reached it is finished (its kept files
// dropped). A Remove is only ever finished, by running it again.
//
// The file, kJournalFileName (integration/installation_record.h) in the
// install folder, beside the installation's log: plain text in code page
// 1251, one record a line, each ended by LF (a CR before it is taken),
// fields separated by TAB:
//
//   Vantorel run journal<TAB>1          the format's name and version
//   run<TAB>install|repair|remove
//   folders<TAB><install folder><TAB><work folder>  (a Remove's may be empty: unknown)
//   then, one a change, in the order they were made:
//   file<TAB><root><TAB><path><TAB><kept path>   about to write path; the file there
//                                                is first renamed to kept path
//                                                (empty: there is none)
//   keep<TAB><root><TAB><path><TAB><copy path>   the user's changed version of path is
//                                                renamed to copy path, which stays
//   folder<TAB><root><TAB><path>                 about to make the folder
//   value<TAB><HKLM|HKCR><TAB><key><TAB><name><TAB><type|-><TAB><hex data>
//                                                about to set a value; what it held
//                                                before ("-": it was not there)
//   key<TAB><HKLM|HKCR><TAB><key>                about to make a key that is not there
//   values<TAB><HKLM|HKCR><TAB><key>             about to write into a key whose every
//                                                value the records before name
//   link<TAB><shortcut><TAB><kept shortcut>      about to save a shortcut (full paths)
//   delete<TAB><root><TAB><path>                 about to delete (Remove)
//   commit                                       the run stands
//
// root is A (below the install folder) or W (below the work folder); the
// paths below a root are relative, as in the uninstaller's list of files.
// A last line without its LF is a record whose writing was cut off: the
// change it announces was never begun, and the line is not read.
//
// The journal is trusted no more than the installation's log: a path that
// is not a plain relative path (a drive, a colon, "." or "..", an empty
// part) makes the whole journal unreadable, so nothing it names can lie
// outside the two folders.
#pragma once

#include <cstddef>

#include "payload/payload_limits.h"

enum RunKind { kRunInstall, kRunRepair, kRunRemove };

enum JournalRecordKind {
  kRecordFile,
  kRecordKeep,
  kRecordFolder,
  kRecordValue,
  kRecordNewKey,
  kRecordKeyValues,
  kRecordLink,
  kRecordDelete,
  kRecordCommit,
};

enum RegistryRoot { kRootMachine, kRootClasses };

// The most bytes a registry value's earlier data may have to be recorded;
// the installer's own values are paths, far shorter.
const size_t kJournalValueBytes = 2048;

struct JournalRecord {
  JournalRecordKind kind;
  char root;                     // 'A' or 'W': file, keep, folder, delete
  char path[kPathTextBytes];     // below root; link: the shortcut; value, key, values: the key
  char other[kPathTextBytes];    // file, keep, link: the kept or copy path; value: its name
  RegistryRoot registryRoot;     // value, key, values
  bool hadValue;                 // value: it was there before
  unsigned long valueType;       // value, when it was there
  size_t dataBytes;              // value, when it was there
  unsigned char data[kJournalValueBytes];
};

struct JournalHead {
  RunKind kind;
  char installDir[kPathTextBytes];
  char workDir[kPathTextBytes];
};

// The longest line a record can take, LF and terminating zero included.
const size_t kJournalLineBytes = 2 * kJournalValueBytes + 3 * kPathTextBytes + 64;

// A path below a root that a journal or a log may name: relative, with
// backslashes, no empty part, no "." or ".." part, no drive, no colon, no
// control character, at most kMaxPathChars characters.
bool IsPlainRelativePath(const char* path);

// The head lines for a run, into text (kJournalLineBytes * 2 is enough);
// false when a folder does not fit or holds a TAB or a line end.
bool FormatJournalHead(const JournalHead& head, char* text, size_t bytes);

// One record's line, LF included; false when it does not fit or a field
// could not be read back as it is.
bool FormatJournalRecord(const JournalRecord& record, char* text, size_t bytes);

// One line without its LF (a CR at the end is taken away); false when it is
// not a record of the format.
bool ParseJournalRecord(const char* line, size_t length, JournalRecord* record);

// A whole journal's text, checked through: the head, and every complete
// line after it a record (a commit only as the last one). *bodyStart
// receives where the first record begins, *bodyEnd where the last complete
// line ends; *committed whether that last line is the commit. False when
// any of it is damaged: then nothing in it may be acted on.
bool ReadJournalText(const char* text, size_t length, JournalHead* head, size_t* bodyStart, size_t* bodyEnd,
                     bool* committed);

// The head was cut off while it was written (fewer than its three lines
// are complete): the run had recorded, and so changed, nothing yet.
bool JournalHeadCutOff(const char* text, size_t length);

// Walks the records of a text that ReadJournalText accepted from the last
// to the first: *end starts at bodyEnd; each call reads the record that
// ends there and moves *end to its start. False once bodyStart is reached.
bool PreviousJournalRecord(const char* text, size_t bodyStart, size_t* end, JournalRecord* record);
