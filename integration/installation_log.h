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
//   Vantorel installation log<TAB>1             the format and its version
//   work<TAB><work folder>                      the work folder the files below W were written to
//   folder<TAB>A|W<TAB><relative path>          a folder of the run's files
//   file<TAB>A|W<TAB><relative path><TAB><size><TAB><CRC-32, 8 hex digits>
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>absent
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>sz<TAB><text>
//   value<TAB>HKCR|HKLM<TAB><key><TAB><name><TAB>hex<TAB><type><TAB><hex bytes>
//
// A below the install folder, W below the work folder; a relative path as in
// the uninstaller's embedded list (backslashes, no leading one, no "." or
// ".." part, no drive, no colon). A "value" line is what a shared value held
// before the first Install that wrote it (an empty name is the key's default
// value): "absent" when there was none, "sz" for a text without tabs, line
// breaks or zeros, else its type (decimal) and its bytes.
//
// Reading trusts nothing: a line of any other form, a path that could leave
// its folder, or another version refuses the whole log, so a damaged or
// edited log never makes anything outside the recorded folders deletable.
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
  std::string data;  // its bytes, as RegQueryValueEx gave them
};

struct InstallationLog {
  std::string workDir;
  std::vector<LoggedFile> files;
  std::vector<LoggedFolder> folders;
  std::vector<PreviousValue> previousValues;
};

const int kInstallationLogVersion = 1;

// The log as text.
std::string FormatInstallationLog(const InstallationLog& log);

// False, with log empty, when any line is not of the forms above.
bool ParseInstallationLog(const char* text, size_t length, InstallationLog* log);

// Merges the log of earlier runs into the latest run's: every file and
// folder of either (the latest size and checksum win), and of the previous
// values the earliest record (a value an earlier run of ours wrote is not
// another program's). Files and folders below a work folder that is no
// longer the latest one's are not carried over: the log names one.
void MergeInstallationLogs(const InstallationLog& earlier, InstallationLog* latest);

// The relative path rule of the log and the embedded list.
bool IsSafeRelativePath(const std::string& path);

// Adds a folder of a run's file (and every folder above it, below the root)
// unless it is there already.
void AddFoldersOfFile(bool inWorkFolder, const std::string& relativePath, InstallationLog* log);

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
