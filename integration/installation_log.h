// The installation log: what every run that stood (Install, Repair) wrote
// for an installation, kept in the install folder beside "workpath" under
// kLogFileName (integration/installation_record.h). The uninstaller removes
// the union of its own embedded list and this log, so every version's files
// go, not only the last payload's; and it puts back the values of shared
// registry keys that Install overwrote.
//
// A plain text in code page 1251, one record a line, fields separated by a
// tab, lines ended by LF (a CR before it is tolerated), for a person to read:
//
//   Vantorel installation log<TAB>2             the format and its version
//   work<TAB><work folder>                      the work folder the files below W were written to
//   earlier-work<TAB>W<n><TAB><folder>          a work folder an earlier run used (n from 2)
//   folder<TAB><root><TAB><relative path>       a folder of the runs' files
//   file<TAB><root><TAB><relative path><TAB><size><TAB><CRC-32, 8 hex digits>
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>absent
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>sz<TAB><text>
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>hex<TAB><type><TAB><hex bytes>
//
// The root: A below the install folder, W below the work folder, W<n> below
// the earlier work folder of that number (named on a line before it). A
// Repair may move the work data to another folder; the files it left in the
// earlier one are the installation's until Remove takes them too. A
// relative path as in the uninstaller's embedded list (backslashes, no
// leading one, no "." or ".." part, no drive, no colon). A "value" line is
// what a shared value held before the first Install that wrote it (an empty
// name is the key's default value): "absent" when there was none, "sz" for
// a REG_SZ text that 1251 holds without tabs, line breaks or zeros, else its
// type (decimal) and its bytes as the registry stores them (texts in
// UTF-16), so that Remove puts back exactly what was there.
//
// Reading trusts nothing: a line of any other form, a path that could leave
// its folder, or an unknown version refuses the whole log, so a damaged or
// edited log never makes anything outside the recorded folders deletable.
// Version 1 (one work folder, no earlier-work lines) is read as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LoggedFile {
  bool inWorkFolder;
  std::string relativePath;  // e.g. "docs\guide.txt"
  uint64_t size;
  uint32_t crc;  // CRC-32 (payload/crc32.h) of what was written
};

struct LoggedFolder {
  bool inWorkFolder;
  std::string relativePath;  // e.g. "docs\ru"
};

// What a shared registry value held before Install first wrote it.
struct PreviousValue {
  bool classesRoot;  // HKEY_CLASSES_ROOT, else HKEY_LOCAL_MACHINE
  std::string key;
  std::string name;  // "" is the default value
  bool existed;
  uint32_t type;     // REG_SZ, REG_EXPAND_SZ ... when it existed
  std::string data;  // its bytes, as RegQueryValueExW gave them (texts in UTF-16)
};

// A work folder that an earlier run wrote to and the latest one does not.
struct EarlierWorkFolder {
  std::string folder;
  std::vector<LoggedFile> files;  // below folder (inWorkFolder set)
  std::vector<LoggedFolder> folders;
};

struct InstallationLog {
  std::string workDir;
  std::vector<LoggedFile> files;
  std::vector<LoggedFolder> folders;
  std::vector<PreviousValue> previousValues;
  std::vector<EarlierWorkFolder> earlierWork;
};

const int kInstallationLogVersion = 2;

// The log as text.
std::string FormatInstallationLog(const InstallationLog& log);

// False, with log empty, when any line is not of the forms above.
bool ParseInstallationLog(const char* text, size_t length, InstallationLog* log);

// Merges the log of earlier runs into the latest run's: every file and
// folder of either (the latest size and checksum win), and of the previous
// values the earliest record (a value an earlier run of ours wrote is not
// another program's). The files of a work folder that the latest run no
// longer uses are carried over below that folder, as an earlier one.
void MergeInstallationLogs(const InstallationLog& earlier, InstallationLog* latest);

// The lines of a text as the log and the embedded list are read: split at
// LF, a CR before it dropped, blank lines left out.
std::vector<std::string> TextLines(const char* text, size_t length);

// The relative path rule of the log and the embedded list.
bool IsSafeRelativePath(const std::string& path);

// Adds a folder of a run's file (and every folder above it, below the root)
// unless it is there already.
void AddFoldersOfFile(bool inWorkFolder, const std::string& relativePath, InstallationLog* log);

// A REG_SZ value's bytes for a 1251 text (UTF-16, with its terminator), and
// the text back from such bytes; false when they are not a text 1251 holds
// whole (a character it lacks, a zero inside, an odd length).
std::string TextValueData(const std::string& text1251);
bool TextOfValueData(const std::string& data, std::string* text1251);

// The previous value recorded for key and name, or null.
const PreviousValue* FindPreviousValue(const InstallationLog& log, bool classesRoot, const char* key,
                                       const char* name);

// ---------------------------------------------------------------- the file (Windows only)

// Reads <installDir>\<kLogFileName>. False when it is missing, unreadable or
// refused by ParseInstallationLog; *present tells the first apart.
bool ReadInstallationLogFile(const char* installDir, InstallationLog* log, bool* present);

// Writes the log as <kLogPartialFileName> and renames it over the old one
// (MoveFileEx, replacing), so that a run ended by force leaves either the old
// log or the new one, never half of one.
bool WriteInstallationLogFile(const char* installDir, const InstallationLog& log);
