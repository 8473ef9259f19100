#include "payload/previous_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "integration/installation_record.h"
#include "payload/container_format.h"
#include "payload/crc32.h"
#include "payload/payload_limits.h"
#include "payload/run_journal.h"
#include "payload/test_end.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

// ".vantorel-old", then ".vantorel-old1" to ".vantorel-old9": more than
// one only for a path that one run writes twice (the work folder is the
// install folder, and both containers hold it), or beside a kept file that
// could not be deleted yet.
const int kKeptNames = 10;
const size_t kChunkBytes = 64 * 1024;

bool KeptName(const char* path, int n, char* name) {
  char digit[2] = {char('0' + n), 0};
  return CopyPath(name, path) == S_OK && AppendPath(name, kKeptSuffix) == S_OK &&
         (n == 0 || AppendPath(name, digit) == S_OK);
}

// Which of the kept names this installer gives path's file found is, a name
// in path's folder: its name, the suffix, at most a digit (0 for none); -1
// when it is none of them.
int KeptNumberOf(const char* path, const char* found) {
  char name[MAX_PATH];
  if (!KeptName(PathFindFileName1251(path), 0, name)) return -1;
  size_t length = std::strlen(name);
  size_t foundLength = std::strlen(found);
  if (!SameNames1251(found, foundLength < length ? foundLength : length, name, length)) return -1;
  if (foundLength == length) return 0;
  if (foundLength == length + 1 && found[length] >= '1' && found[length] <= '9') return found[length] - '0';
  return -1;
}

// Deletes a file that is not needed any more; one in use at the next restart.
void Drop(const char* path) {
  if (!DeleteFile1251(path)) MoveFileEx1251(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  NoteChangeForTest();
}

KeepResult Recorded(const char* path, const char* kept, bool shortcut) {
  bool recorded = shortcut ? RecordShortcut(path, kept) : RecordFileWrite(path, kept);
  return recorded ? kKept : kNotRecorded;
}

KeepResult Keep(const char* path, char* aside, bool shortcut) {
  aside[0] = 0;
  DWORD attributes = GetFileAttributes1251(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return kCannotKeep;
    return Recorded(path, "", shortcut);
  }
  // A folder of that name is not replaced; opening the file then fails and
  // says so.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kKept;
  // Nor is a read-only file: Windows refuses to write it, and renaming it
  // aside would only go round that.
  if (attributes & FILE_ATTRIBUTE_READONLY) return kCannotKeep;
  // A taken name is never overwritten: it may hold the only intact copy.
  char name[MAX_PATH];
  int n = 0;
  while (n < kKeptNames && KeptName(path, n, name) && PathExists(name)) ++n;
  if (n == kKeptNames || !KeptName(path, n, name)) return kCannotKeep;
  KeepResult recorded = Recorded(path, name, shortcut);
  if (recorded != kKept) return recorded;
  if (!MoveFileEx1251(path, name, 0)) return kCannotKeep;
  NoteChangeForTest();
  CopyPath(aside, name);
  return kKept;
}

// ---------------------------------------------------------------- what the installation wrote

struct Installed {
  bool known;
  InstallationLog log;
  char installDir[MAX_PATH];
  char workDir[MAX_PATH];  // empty when the log names another work folder
};
Installed g_installed;
char g_userCopies[kErrorTextBytes];

// The rest of path below folder, or NULL when it does not lie below it.
const char* RestBelow(const char* folder, const char* path) {
  if (!folder[0] || !PathWithinFolder(path, folder)) return NULL;
  const char* rest = path + FolderTextLength(folder);
  while (IsPathSeparator(*rest)) ++rest;
  return *rest ? rest : NULL;
}

// The log's record of the file at path, or NULL.
const LoggedFile* InstalledRecord(const char* path) {
  if (!g_installed.known) return NULL;
  const char* inInstall = RestBelow(g_installed.installDir, path);
  const char* inWork = RestBelow(g_installed.workDir, path);
  // The work folder may lie inside the install folder: the nearer one.
  bool work = inWork && (!inInstall || inWork > inInstall);
  const char* relative = work ? inWork : inInstall;
  if (!relative) return NULL;
  for (const LoggedFile& file : g_installed.log.files)
    if (file.inWorkFolder == work && SameNames1251(file.relativePath.c_str(), relative)) return &file;
  return NULL;
}

// Reads the file piece by piece; false when it cannot be read or its size
// is not size.
template <typename Piece>
bool ReadPieces(const char* path, uint64_t size, Piece piece) {
  HANDLE file = CreateFile1251(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                               NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length;
  bool read = GetFileSizeEx(file, &length) && uint64_t(length.QuadPart) == size;
  std::vector<unsigned char> buffer(kChunkBytes);
  for (uint64_t done = 0; read && done < size;) {
    DWORD got = 0;
    DWORD want = DWORD(size - done < kChunkBytes ? size - done : kChunkBytes);
    read = ReadFile(file, &buffer[0], want, &got, NULL) && got == want && piece(&buffer[0], got, done);
    done += got;
  }
  CloseHandle(file);
  return read;
}

bool HoldsRecord(const char* path, const LoggedFile& record) {
  uint32_t crc = 0;
  return ReadPieces(path, record.size,
                    [&](const unsigned char* bytes, DWORD got, uint64_t) {
                      crc = Crc32(bytes, got, crc);
                      return true;
                    }) &&
         crc == record.crc;
}

bool HoldsData(const char* path, const unsigned char* data, uint64_t size) {
  return ReadPieces(path, size, [&](const unsigned char* bytes, DWORD got, uint64_t at) {
    return std::memcmp(bytes, data + at, got) == 0;
  });
}

// ---------------------------------------------------------------- settling

struct KeptCopy {
  std::string path;
  FILETIME written;
  int number;
};

bool Older(const KeptCopy& a, const KeptCopy& b) {
  LONG order = CompareFileTime(&a.written, &b.written);
  return order < 0 || (order == 0 && a.number < b.number);
}

void SettleCopies(const std::string& path, const std::vector<KeptCopy>& copies) {
  const LoggedFile* record = InstalledRecord(path.c_str());
  size_t chosen = copies.size();
  if (!(record && HoldsRecord(path.c_str(), *record))) {
    chosen = 0;
    for (size_t i = 1; i < copies.size(); ++i)
      if (Older(copies[i], copies[chosen])) chosen = i;
    if (record)
      for (size_t i = 0; i < copies.size(); ++i)
        if (HoldsRecord(copies[i].path.c_str(), *record)) chosen = i;
  }
  // The others first: ended in between, the next run finds only the chosen
  // copy, and chooses it again.
  for (size_t i = 0; i < copies.size(); ++i)
    if (i != chosen) Drop(copies[i].path.c_str());
  if (chosen == copies.size()) return;
  if (MoveFileEx1251(copies[chosen].path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) NoteChangeForTest();
}

// The files of one folder (folder ends with its backslash) and the kept
// copies beside them: one search of the folder finds them all.
void SettleFolder(const std::string& folder, const std::vector<std::string>& paths) {
  std::vector<std::vector<KeptCopy> > copies(paths.size());
  std::string pattern = folder + "*" + kKeptSuffix + "*";
  FindData1251 found;
  HANDLE search = FindFirstFile1251(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (!found.nameIs1251 || (found.attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    for (size_t i = 0; i < paths.size(); ++i) {
      int number = KeptNumberOf(paths[i].c_str(), found.name);
      if (number < 0) continue;
      copies[i].push_back(KeptCopy{folder + found.name, found.lastWrite, number});
      break;
    }
  } while (FindNextFile1251(search, &found));
  FindClose(search);
  for (size_t i = 0; i < paths.size(); ++i)
    if (!copies[i].empty()) SettleCopies(paths[i], copies[i]);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('\\') + 1); }

}  // namespace

KeepResult KeepPreviousFile(const char* path, char* aside) { return Keep(path, aside, false); }

KeepResult KeepPreviousShortcut(const char* link, char* aside) { return Keep(link, aside, true); }

KeepResult KeepUsersChangedFile(const char* path, const unsigned char* data, uint64_t size, char* copy) {
  copy[0] = 0;
  DWORD attributes = GetFileAttributes1251(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return kKept;
  const LoggedFile* record = InstalledRecord(path);
  if (HoldsData(path, data, size) || (record && HoldsRecord(path, *record))) return kKept;
  char name[MAX_PATH];
  int n = 1;
  for (; n <= kUserCopyNames; ++n) {
    char number[8] = "";
    if (n > 1) std::snprintf(number, sizeof number, "%d", n);
    if (CopyPath(name, path) != S_OK || AppendPath(name, kUserCopySuffix) != S_OK || AppendPath(name, number) != S_OK)
      return kCannotKeep;
    if (!PathExists(name)) break;
  }
  if (n > kUserCopyNames) return kCannotKeep;
  if (!RecordUserCopy(path, name)) return kNotRecorded;
  if (!MoveFileEx1251(path, name, 0)) return kCannotKeep;
  NoteChangeForTest();
  CopyPath(copy, name);
  AppendLine(g_userCopies, sizeof g_userCopies, name);
  return kKept;
}

const char* UserCopies() { return g_userCopies; }

void KnowInstalledFiles(const InstallationLog& log, const char* installDir, const char* workDir) {
  g_userCopies[0] = 0;
  g_installed.known = true;
  g_installed.log = log;
  CopyPath(g_installed.installDir, installDir);
  // Files below another work folder than this run's say nothing about it.
  if (SameRecordFolder(log.workDir.c_str(), workDir))
    CopyPath(g_installed.workDir, workDir);
  else
    g_installed.workDir[0] = 0;
}

void SettleKeptFiles(const void* container, uint32_t count, const char* targetFolder) {
  // The entries come folder by folder.
  std::vector<std::string> paths;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    entry.sourcePath[kPayloadTextBytes - 1] = 0;
    entry.relativeDir[kPayloadTextBytes - 1] = 0;
    std::string path = std::string(targetFolder) + entry.relativeDir + PayloadFileName(entry);
    if (!paths.empty() && FolderOf(paths[0]) != FolderOf(path)) {
      SettleFolder(FolderOf(paths[0]), paths);
      paths.clear();
    }
    paths.push_back(path);
  }
  if (!paths.empty()) SettleFolder(FolderOf(paths[0]), paths);
}

void SettleKeptFile(const char* path) { SettleFolder(FolderOf(path), std::vector<std::string>(1, path)); }

bool RollBackFiles(char* unrestored, size_t bytes) {
  unrestored[0] = 0;
  bool restored = true;
  // Latest first: a path written twice in one run gets back, step by step,
  // what it held before the first write.
  for (size_t i = g_extractedFiles.size(); i-- > 0;) {
    const RecordedFile& file = g_extractedFiles[i];
    DeleteFile1251(file.path.c_str());
    if (file.kept.empty()) continue;
    if (!MoveFileEx1251(file.kept.c_str(), file.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      restored = false;
      AppendLine(unrestored, bytes, file.path.c_str());
    }
  }
  return restored;
}

void DropKeptFiles() {
  for (const RecordedFile& file : g_extractedFiles)
    if (!file.kept.empty() && PathExists(file.kept.c_str())) Drop(file.kept.c_str());
}
