#include "payload/run_journal.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "integration/installation_record.h"
#include "payload/test_end.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"

const char kRunKeyPath[] = "Software\\Orvelstane\\Vantorel";

namespace {

const char kKindValue[] = "RunKind";
const char kInstallDirValue[] = "RunInstallDir";
const char kWorkDirValue[] = "RunWorkDir";
const char* const kKindNames[] = {"install", "repair", "remove"};
// The maker's key above kRunKeyPath: it goes too when the run leaves it empty.
const char kMakersKeyPath[] = "Software\\Orvelstane";
// Machine-wide: the uninstaller may run in another session than the installer.
const wchar_t kLockName[] = L"Global\\VantorelInstallationRun";
// A journal of 1000 files with two paths each takes well below a megabyte.
const DWORD kMaxJournalBytes = 16 * 1024 * 1024;
// The one key among the file types' parents that other programs share.
const char kSharedClassesKey[] = "Applications";

HANDLE g_lock;

struct ActiveRun {
  bool underWay;
  REGSAM view;
  char installDir[kPathTextBytes];
  char workDir[kPathTextBytes];
  char journal[kPathTextBytes];
  HANDLE file;
};
ActiveRun g_run;

// The folders a journal may act in, and the registry view of the run.
struct RunPlace {
  const char* installDir;
  const char* workDir;
  REGSAM view;
};

REGSAM View(bool is64BitOs) { return REGSAM(RecordRegistryView(is64BitOs)); }

HKEY RootKey(RegistryRoot root) { return root == kRootMachine ? HKEY_LOCAL_MACHINE : HKEY_CLASSES_ROOT; }

// The rest of path after folder and a backslash, or NULL when path does not
// lie below folder. Byte for byte: the run builds its paths from the same
// folder texts.
const char* Below(const char* folder, const char* path) {
  size_t length = std::strlen(folder);
  if (length == 0 || std::strncmp(path, folder, length) != 0) return NULL;
  const char* rest = path + length;
  if (folder[length - 1] != '\\') {
    if (*rest != '\\') return NULL;
    ++rest;
  }
  return *rest ? rest : NULL;
}

// The last call failed because there is no such file.
bool Gone() {
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// No part of relative below folder that exists is a link (a junction, a
// symbolic link, any reparse point): a journal never acts through one.
bool NoLinkBelow(const char* folder, const char* relative) {
  char path[kPathTextBytes];
  if (CopyPath(path, folder) != S_OK) return false;
  for (const char* part = relative;;) {
    const char* end = std::strchr(part, '\\');
    char name[kPathTextBytes];
    size_t length = end ? size_t(end - part) : std::strlen(part);
    std::memcpy(name, part, length);
    name[length] = 0;
    if (!JoinPath(path, path, name)) return false;
    DWORD attributes = GetFileAttributes1251(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return false;
    if (!end) return true;
    part = end + 1;
  }
}

// ---------------------------------------------------------------- registry places

// key is fileTypeKey or a key above it.
bool IsKeyAlong(const char* key, const char* fileTypeKey) {
  size_t length = std::strlen(key);
  size_t full = std::strlen(fileTypeKey);
  return length <= full && SameNames1251(key, length, fileTypeKey, length) &&
         (fileTypeKey[length] == 0 || fileTypeKey[length] == '\\');
}

// The registry places an installation writes: the uninstall entry, which
// is its alone, and beneath HKEY_CLASSES_ROOT the file-type values and keys
// it writes (and the keys above those, which it makes when they are not
// there), never the shared key "Applications" itself.
bool IsOurPlace(JournalRecordKind kind, RegistryRoot root, const char* key, const char* name) {
  if (root == kRootMachine) return SameNames1251(key, kUninstallKeyPath);
  if (kind == kRecordValue) {
    for (const FileTypeValue& value : kFileTypeValues)
      if (SameNames1251(key, value.key) && SameNames1251(name, value.name)) return true;
    return false;
  }
  if (kind != kRecordNewKey || SameNames1251(key, kSharedClassesKey)) return false;
  for (const char* fileTypeKey : kFileTypeKeys)
    if (IsKeyAlong(key, fileTypeKey)) return true;
  return false;
}

bool KeyExists(RegistryRoot root, const char* key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyEx1251(RootKey(root), key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

// Puts a recorded value back: its data, or no value when it was not there.
bool RestoreValue(REGSAM view, const JournalRecord& record) {
  wchar_t name[kPathTextBytes];
  if (!Convert1251ToWide(record.other, name, kPathTextBytes)) return false;
  HKEY key;
  if (!record.hadValue) {
    LONG status = RegOpenKeyEx1251(RootKey(record.registryRoot), record.path, 0, KEY_SET_VALUE | view, &key);
    if (status == ERROR_FILE_NOT_FOUND) return true;
    if (status != ERROR_SUCCESS) return false;
    status = RegDeleteValueW(key, name);
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
  }
  if (RegCreateKeyEx1251(RootKey(record.registryRoot), record.path, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view,
                         &key, NULL) != ERROR_SUCCESS)
    return false;
  LONG status = RegSetValueExW(key, name, 0, record.valueType, record.data, DWORD(record.dataBytes));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// Deletes every value of the key (its values before are put back after).
bool ClearValues(REGSAM view, const JournalRecord& record) {
  HKEY key;
  LONG status = RegOpenKeyEx1251(RootKey(record.registryRoot), record.path, 0,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE | view, &key);
  if (status == ERROR_FILE_NOT_FOUND) return true;
  if (status != ERROR_SUCCESS) return false;
  bool cleared = true;
  for (;;) {
    wchar_t name[16384];
    DWORD chars = sizeof name / sizeof name[0];
    status = RegEnumValueW(key, 0, name, &chars, NULL, NULL, NULL, NULL);
    if (status == ERROR_NO_MORE_ITEMS) break;
    if (status != ERROR_SUCCESS || RegDeleteValueW(key, name) != ERROR_SUCCESS) {
      cleared = false;
      break;
    }
  }
  RegCloseKey(key);
  return cleared;
}

// ---------------------------------------------------------------- writing

void DeleteRunValues(REGSAM view) {
  HKEY key;
  if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE | view, &key) == ERROR_SUCCESS) {
    RegDeleteValue1251(key, kKindValue);
    RegDeleteValue1251(key, kInstallDirValue);
    RegDeleteValue1251(key, kWorkDirValue);
    RegCloseKey(key);
  }
  // The keys only when nothing else is in them: a key with a value or a
  // sub-key of another program is not deleted.
  HKEY check;
  for (const char* path : {kRunKeyPath, kMakersKeyPath}) {
    if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE | view, &check) != ERROR_SUCCESS) continue;
    DWORD subKeys = 1, values = 1;
    RegQueryInfoKeyW(check, NULL, NULL, NULL, &subKeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
    RegCloseKey(check);
    if (subKeys || values) break;
    RegDeleteKeyEx1251(HKEY_LOCAL_MACHINE, path, view);
  }
  NoteChangeForTest();
}

bool WriteText(HANDLE file, const char* text) {
  DWORD length = DWORD(std::strlen(text));
  DWORD written = 0;
  return WriteFile(file, text, length, &written, NULL) && written == length;
}

bool Append(const JournalRecord& record) {
  if (!g_run.underWay) return true;
  // Every change is recorded before it is made: the change before this
  // record is complete now.
  NoteChangeForTest();
  char line[kJournalLineBytes];
  return FormatJournalRecord(record, line, sizeof line) && WriteText(g_run.file, line);
}

// Which of the run's folders path lies below, and the rest of it. The work
// folder may lie inside the install folder: the nearer folder is taken.
bool Rooted(const char* path, char* root, const char** relative) {
  const char* inInstall = Below(g_run.installDir, path);
  const char* inWork = Below(g_run.workDir, path);
  if (inWork && (!inInstall || inWork > inInstall)) {
    *root = 'W';
    *relative = inWork;
    return true;
  }
  *root = 'A';
  *relative = inInstall;
  return inInstall != NULL;
}

bool RecordBelow(JournalRecordKind kind, const char* path, const char* other) {
  if (!g_run.underWay) return true;
  JournalRecord record;
  record.kind = kind;
  const char* relative;
  if (!Rooted(path, &record.root, &relative) || CopyPath(record.path, relative) != S_OK) return false;
  record.other[0] = 0;
  if (other && other[0]) {
    char otherRoot;
    const char* otherRelative;
    if (!Rooted(other, &otherRoot, &otherRelative) || otherRoot != record.root ||
        CopyPath(record.other, otherRelative) != S_OK)
      return false;
  }
  return Append(record);
}

bool RecordKey(JournalRecordKind kind, RegistryRoot root, const char* key) {
  JournalRecord record;
  record.kind = kind;
  record.registryRoot = root;
  record.other[0] = 0;
  return CopyPath(record.path, key) == S_OK && Append(record);
}

// ---------------------------------------------------------------- reading and acting

// The whole file into a new buffer (delete[] it); false when it is missing,
// unreadable or longer than any journal.
bool ReadWholeJournal(const char* path, char** text, size_t* length, bool* present) {
  *text = NULL;
  *length = 0;
  // The run that wrote it has ended; its own process reads it back, too,
  // while its handle is still open.
  HANDLE file = CreateFile1251(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  *present = file != INVALID_HANDLE_VALUE || !Gone();
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  bool read = false;
  if (size != INVALID_FILE_SIZE && high == 0 && size <= kMaxJournalBytes) {
    *text = new (std::nothrow) char[size ? size : 1];
    DWORD got = 0;
    read = *text && ReadFile(file, *text, size, &got, NULL) && got == size;
    *length = size;
  }
  CloseHandle(file);
  if (!read) {
    delete[] *text;
    *text = NULL;
  }
  return read;
}

bool FullPath(const RunPlace& place, const JournalRecord& record, const char* relative, char* out) {
  const char* folder = record.root == 'W' ? place.workDir : place.installDir;
  return JoinPath(out, folder, relative) && NoLinkBelow(folder, relative);
}

struct ShellFolders {
  char desktop[kPathTextBytes];
  char programs[kPathTextBytes];
};

bool IsRecordedShortcut(const ShellFolders& folders, const char* path) {
  return IsOurShortcutPath(path, folders.desktop, folders.programs);
}

// A file's undoing: the kept file back over what the run wrote, or what
// the run wrote deleted when nothing was there before.
bool PutBack(const char* path, const char* kept) {
  if (kept[0]) {
    if (!PathExists(kept)) return true;  // never renamed aside, or already back
    bool back = MoveFileEx1251(kept, path, MOVEFILE_REPLACE_EXISTING) != FALSE;
    NoteChangeForTest();
    return back;
  }
  if (DeleteFile1251(path)) {
    NoteChangeForTest();
    return true;
  }
  return Gone();
}

void Drop(const char* kept) {
  if (!kept[0] || !PathExists(kept)) return;
  if (!DeleteFile1251(kept)) MoveFileEx1251(kept, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
  NoteChangeForTest();
}

bool UndoRecord(const RunPlace& place, const ShellFolders& folders, const JournalRecord& record, char* unrestored,
                size_t bytes) {
  char path[kPathTextBytes];
  char other[kPathTextBytes] = "";
  switch (record.kind) {
    case kRecordFile:
    case kRecordKeep:
      if (!FullPath(place, record, record.path, path) ||
          (record.other[0] && !FullPath(place, record, record.other, other)) || !PutBack(path, other)) {
        AppendLine(unrestored, bytes, path);
        return false;
      }
      return true;
    case kRecordFolder:
      // One that is not empty keeps what others put there.
      if (FullPath(place, record, record.path, path) && RemoveDirectory1251(path)) NoteChangeForTest();
      return true;
    case kRecordLink: {
      if (!IsRecordedShortcut(folders, record.path) || !PutBack(record.path, record.other)) {
        AppendLine(unrestored, bytes, record.path);
        return false;
      }
      std::string makers = MakersShortcutFolder(record.path, folders.programs);
      if (!makers.empty() && RemoveDirectory1251(makers.c_str())) NoteChangeForTest();
      return true;
    }
    case kRecordValue:
    case kRecordNewKey:
    case kRecordKeyValues: {
      bool done = IsOurPlace(record.kind, record.registryRoot, record.path, record.other);
      if (done && record.kind == kRecordValue) done = RestoreValue(place.view, record);
      if (done && record.kind == kRecordKeyValues) done = ClearValues(place.view, record);
      if (done && record.kind == kRecordNewKey) {
        // A key another program has put a sub-key into meanwhile stays.
        LONG status = RegDeleteKeyEx1251(RootKey(record.registryRoot), record.path, place.view);
        done = status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_ACCESS_DENIED;
      }
      NoteChangeForTest();
      if (!done) {
        char where[2 * kPathTextBytes + 8];
        std::snprintf(where, sizeof where, "%s\\%s %s", record.registryRoot == kRootMachine ? "HKLM" : "HKCR",
                      record.path, record.other);
        AppendLine(unrestored, bytes, where);
      }
      return done;
    }
    case kRecordDelete:
    case kRecordCommit:
      return true;
  }
  return true;
}

void DropRecord(const RunPlace& place, const ShellFolders& folders, const JournalRecord& record) {
  char kept[kPathTextBytes];
  if (record.kind == kRecordFile && record.other[0] && FullPath(place, record, record.other, kept)) Drop(kept);
  if (record.kind == kRecordLink && record.other[0] && IsRecordedShortcut(folders, record.path)) Drop(record.other);
}

void ReadShellFolders(ShellFolders* folders) {
  if (SHGetFolderPath1251(CSIDL_COMMON_DESKTOPDIRECTORY, folders->desktop) != S_OK) folders->desktop[0] = 0;
  if (SHGetFolderPath1251(CSIDL_COMMON_PROGRAMS, folders->programs) != S_OK) folders->programs[0] = 0;
}

enum Direction { kUndo, kFinish };

// Acts on a journal read whole: undoes its records latest first, or drops
// the kept files of a run that stood.
bool ApplyJournal(const RunPlace& place, const char* text, size_t bodyStart, size_t bodyEnd, Direction direction,
                  char* unrestored, size_t bytes) {
  ShellFolders folders;
  ReadShellFolders(&folders);
  bool complete = true;
  size_t end = bodyEnd;
  JournalRecord record;
  while (PreviousJournalRecord(text, bodyStart, &end, &record)) {
    if (direction == kFinish)
      DropRecord(place, folders, record);
    else if (!UndoRecord(place, folders, record, unrestored, bytes))
      complete = false;
  }
  return complete;
}

// The run's journal read and acted on. *outcome says what it held.
bool SettleJournal(const RunPlace& place, const char* journal, bool undoCommitted, SettleOutcome* outcome,
                   char* unrestored, size_t bytes) {
  char* text;
  size_t length;
  bool present;
  *outcome = kSettledNothing;
  if (!ReadWholeJournal(journal, &text, &length, &present)) {
    if (!present) return true;
    *outcome = kSettleFailed;
    AppendLine(unrestored, bytes, journal);
    return false;
  }
  JournalHead head;
  size_t bodyStart, bodyEnd;
  bool committed;
  bool readable = ReadJournalText(text, length, &head, &bodyStart, &bodyEnd, &committed) &&
                  std::strcmp(head.installDir, place.installDir) == 0 && std::strcmp(head.workDir, place.workDir) == 0;
  bool settled = false;
  if (!readable && JournalHeadCutOff(text, length)) {
    settled = true;
  } else if (!readable) {
    *outcome = kSettleFailed;
    AppendLine(unrestored, bytes, journal);
  } else {
    Direction direction = committed && !undoCommitted ? kFinish : kUndo;
    settled = ApplyJournal(place, text, bodyStart, bodyEnd, direction, unrestored, bytes);
    if (!settled)
      *outcome = kSettleFailed;
    else if (bodyEnd > bodyStart)
      *outcome = direction == kFinish ? kSettledFinished : kSettledUndone;
  }
  delete[] text;
  return settled;
}

void DeleteJournal(const char* journal) {
  if (DeleteFile1251(journal)) NoteChangeForTest();
}

// The run of this process ends; its journal stays where it is.
void CloseActiveRun() {
  if (g_run.file && g_run.file != INVALID_HANDLE_VALUE) CloseHandle(g_run.file);
  g_run.file = NULL;
  g_run.underWay = false;
}

}  // namespace

bool TakeRunLock() {
  if (!g_lock) g_lock = CreateMutexW(NULL, FALSE, kLockName);
  if (!g_lock) return false;
  DWORD waited = WaitForSingleObject(g_lock, 0);
  // Abandoned: its holder ended by force, and what it left is settled by
  // whoever takes the lock now.
  return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void ReleaseRunLock() {
  if (g_lock) ReleaseMutex(g_lock);
}

bool BeginRun(RunKind kind, const char* installDir, const char* workDir, bool is64BitOs) {
  ActiveRun run = {};
  run.view = View(is64BitOs);
  if (CopyPath(run.installDir, installDir) != S_OK || CopyPath(run.workDir, workDir) != S_OK ||
      !JoinPath(run.journal, installDir, kJournalFileName))
    return false;
  JournalHead head;
  head.kind = kind;
  std::strcpy(head.installDir, installDir);
  std::strcpy(head.workDir, workDir);
  char headText[2 * kJournalLineBytes];
  if (!FormatJournalHead(head, headText, sizeof headText)) return false;

  // The values first: from here on the next start looks for the journal.
  HKEY key;
  if (RegCreateKeyEx1251(HKEY_LOCAL_MACHINE, kRunKeyPath, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | run.view, &key,
                         NULL) != ERROR_SUCCESS)
    return false;
  bool written = RegSetTextValue1251(key, kKindValue, kKindNames[kind]) == ERROR_SUCCESS &&
                 RegSetTextValue1251(key, kInstallDirValue, installDir) == ERROR_SUCCESS &&
                 RegSetTextValue1251(key, kWorkDirValue, workDir) == ERROR_SUCCESS;
  RegCloseKey(key);
  NoteChangeForTest();
  if (written) {
    run.file = CreateFile1251(run.journal, GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    written = run.file != INVALID_HANDLE_VALUE;
  }
  NoteChangeForTest();
  // On the disk before the first change.
  written = written && WriteText(run.file, headText) && FlushFileBuffers(run.file);
  if (!written) {
    if (run.file != INVALID_HANDLE_VALUE) CloseHandle(run.file);
    DeleteJournal(run.journal);
    DeleteRunValues(run.view);
    return false;
  }
  run.underWay = true;
  g_run = run;
  return true;
}

bool RunUnderWay() { return g_run.underWay; }

bool RecordFileWrite(const char* path, const char* kept) { return RecordBelow(kRecordFile, path, kept); }
bool RecordUserCopy(const char* path, const char* copy) { return RecordBelow(kRecordKeep, path, copy); }
bool RecordFolder(const char* folder) {
  char root;
  const char* relative;
  if (!g_run.underWay || !Rooted(folder, &root, &relative) || PathExists(folder)) return true;
  return RecordBelow(kRecordFolder, folder, NULL);
}
bool RecordDeletion(const char* path) {
  char root;
  const char* relative;
  if (!g_run.underWay || !Rooted(path, &root, &relative)) return true;
  return RecordBelow(kRecordDelete, path, NULL);
}

bool RecordShortcut(const char* link, const char* kept) {
  if (!g_run.underWay) return true;
  JournalRecord record;
  record.kind = kRecordLink;
  return CopyPath(record.path, link) == S_OK && CopyPath(record.other, kept) == S_OK && Append(record);
}

bool RecordValue(RegistryRoot root, const PreviousValue& before) {
  if (!g_run.underWay) return true;
  const char* key = before.key.c_str();
  const char* name = before.name.c_str();
  if (!IsOurPlace(kRecordValue, root, key, name) || before.data.size() > kJournalValueBytes) return false;
  JournalRecord record;
  record.kind = kRecordValue;
  record.registryRoot = root;
  record.hadValue = before.existed;
  record.valueType = before.existed ? before.type : 0;
  record.dataBytes = before.existed ? before.data.size() : 0;
  if (record.dataBytes) std::memcpy(record.data, before.data.data(), record.dataBytes);
  return CopyPath(record.path, key) == S_OK && CopyPath(record.other, name) == S_OK && Append(record);
}

bool RecordMissingKeys(RegistryRoot root, const char* key) {
  if (!g_run.underWay) return true;
  char along[kPathTextBytes];
  for (size_t at = 0;; ++at) {
    if (key[at] != '\\' && key[at] != 0) continue;
    if (at >= sizeof along) return false;
    std::memcpy(along, key, at);
    along[at] = 0;
    if (IsOurPlace(kRecordNewKey, root, along, "") && !KeyExists(root, along, g_run.view) &&
        !RecordKey(kRecordNewKey, root, along))
      return false;
    if (!key[at]) return true;
  }
}

bool RecordKeyValues(RegistryRoot root, const char* key) {
  if (!g_run.underWay) return true;
  if (!IsOurPlace(kRecordKeyValues, root, key, "")) return false;
  HKEY opened;
  LONG status = RegOpenKeyEx1251(RootKey(root), key, 0, KEY_QUERY_VALUE | g_run.view, &opened);
  if (status == ERROR_FILE_NOT_FOUND) return RecordKey(kRecordNewKey, root, key);
  if (status != ERROR_SUCCESS) return false;
  bool recorded = true;
  JournalRecord record;
  for (DWORD index = 0; recorded; ++index) {
    wchar_t name[kPathTextBytes];
    DWORD chars = kPathTextBytes;
    DWORD type = 0;
    DWORD bytes = DWORD(kJournalValueBytes);
    status = RegEnumValueW(opened, index, name, &chars, NULL, &type, record.data, &bytes);
    if (status == ERROR_NO_MORE_ITEMS) break;
    record.kind = kRecordValue;
    record.registryRoot = root;
    record.hadValue = true;
    record.valueType = type;
    record.dataBytes = bytes;
    // A value that cannot be recorded whole could not be put back.
    recorded = status == ERROR_SUCCESS && CopyPath(record.path, key) == S_OK &&
               ConvertWideTo1251(name, record.other, kPathTextBytes) && Append(record);
  }
  RegCloseKey(opened);
  return recorded && RecordKey(kRecordKeyValues, root, key);
}

bool CommitRun() {
  if (!g_run.underWay) return true;
  JournalRecord commit;
  commit.kind = kRecordCommit;
  return Append(commit) && FlushFileBuffers(g_run.file);
}

void FinishRun() {
  if (!g_run.underWay) return;
  CloseActiveRun();
  RunPlace place = {g_run.installDir, g_run.workDir, g_run.view};
  SettleOutcome outcome;
  char ignored[16] = "";
  SettleJournal(place, g_run.journal, false, &outcome, ignored, sizeof ignored);
  DeleteJournal(g_run.journal);
  DeleteRunValues(g_run.view);
}

bool UndoRun(char* unrestored, size_t bytes) {
  unrestored[0] = 0;
  if (!g_run.underWay) return true;
  CloseActiveRun();
  RunPlace place = {g_run.installDir, g_run.workDir, g_run.view};
  SettleOutcome outcome;
  if (!SettleJournal(place, g_run.journal, true, &outcome, unrestored, bytes)) return false;
  DeleteJournal(g_run.journal);
  DeleteRunValues(g_run.view);
  return true;
}

void FindUnfinishedRun(bool is64BitOs, UnfinishedRun* run) {
  std::memset(run, 0, sizeof *run);
  REGSAM view = View(is64BitOs);
  HKEY key;
  if (RegOpenKeyEx1251(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return;
  char kind[32];
  bool read = RegQueryTextValue1251(key, kKindValue, kind, sizeof kind, NULL) == ERROR_SUCCESS &&
              RegQueryTextValue1251(key, kInstallDirValue, run->installDir, kPathTextBytes, NULL) == ERROR_SUCCESS &&
              RegQueryTextValue1251(key, kWorkDirValue, run->workDir, kPathTextBytes, NULL) == ERROR_SUCCESS;
  RegCloseKey(key);
  int n = 0;
  while (n < 3 && std::strcmp(kind, kKindNames[n]) != 0) ++n;
  if (!read || n == 3 || !run->installDir[0]) {
    std::memset(run, 0, sizeof *run);
    return;
  }
  run->found = true;
  run->kind = RunKind(n);
  char journal[kPathTextBytes];
  char* text;
  size_t length;
  if (!JoinPath(journal, run->installDir, kJournalFileName) || !ReadWholeJournal(journal, &text, &length, &run->journal))
    return;
  JournalHead head;
  size_t bodyStart, bodyEnd;
  run->readable = ReadJournalText(text, length, &head, &bodyStart, &bodyEnd, &run->committed) &&
                  head.kind == run->kind && std::strcmp(head.installDir, run->installDir) == 0 &&
                  std::strcmp(head.workDir, run->workDir) == 0;
  delete[] text;
}

SettleOutcome SettleUnfinishedRun(const UnfinishedRun& run, bool is64BitOs, char* unrestored, size_t bytes) {
  unrestored[0] = 0;
  if (!run.found || run.kind == kRunRemove) return kSettledNothing;
  RunPlace place = {run.installDir, run.workDir, View(is64BitOs)};
  char journal[kPathTextBytes];
  if (!JoinPath(journal, run.installDir, kJournalFileName)) return kSettleFailed;
  SettleOutcome outcome;
  if (!SettleJournal(place, journal, false, &outcome, unrestored, bytes)) return kSettleFailed;
  DeleteJournal(journal);
  DeleteRunValues(place.view);
  return outcome;
}

const char* SettledRunText(RunKind kind, SettleOutcome outcome) {
  bool repair = kind == kRunRepair;
  switch (outcome) {
    case kSettledNothing:
      return kind == kRunRemove ? "Удаление Vantorel было прервано. Выберите \"Удалить\", чтобы закончить его." : NULL;
    case kSettledUndone:
      return repair ? "Прерванное восстановление Vantorel отменено: всё возвращено, как было до него."
                    : "Прерванная установка Vantorel отменена: всё возвращено, как было до неё.";
    case kSettledFinished:
      return repair ? "Прерванное восстановление Vantorel было почти закончено и теперь завершено."
                    : "Прерванная установка Vantorel была почти закончена и теперь завершена.";
    case kSettleFailed:
      return "Прерванную установку Vantorel не удалось отменить до конца. Не возвращены:";
  }
  return NULL;
}

void CloseRemoveJournal() {
  if (!g_run.underWay) return;
  CloseActiveRun();
  DeleteJournal(g_run.journal);
}

void ForgetRun(const char* installDir, bool is64BitOs) {
  if (g_run.underWay) CloseActiveRun();
  char journal[kPathTextBytes];
  if (JoinPath(journal, installDir, kJournalFileName)) DeleteJournal(journal);
  DeleteRunValues(View(is64BitOs));
}
