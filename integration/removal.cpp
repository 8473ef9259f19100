/*
 * Carries out a removal plan on the disk and in the registry, and gathers in a RemovalReport what
 * stayed behind. RemoveInstallation goes first and takes the files, the shortcuts and the
 * file-type values; FinishRemoval then takes the folders, the record and the entry. Deletions of
 * files and folders run inside InHeldFolder, which holds the parent folders meanwhile. The report
 * also steers the work: one text in failures keeps the record and the uninstall entry for a second
 * run, while a text in links does not.
 */
#include "integration/removal.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

#include "integration/installation_record.h"
#include "integration/registry_access.h"
#include "payload/reparse_guard.h"
#include "payload/run_journal.h"
#include "payload/test_end.h"
#include "shell/platform_text.h"

namespace {

// Texts that SameRecordText finds equal are listed once. Several files can lie behind one link,
// and FinishRemoval may walk the folders twice, so the same link can be met repeatedly.
void Note(std::vector<std::string>* list, const std::string& text) {
  for (const std::string& seen : *list)
    if (SameRecordText(seen, text)) return;
  list->push_back(text);
}

std::string Join(const char* folder, const std::string& relative) { return std::string(folder) + "\\" + relative; }

// Cuts at the last backslash and drops it: "C:\A\B" gives "C:\A", and "C:\A" gives "C:". A text
// without a backslash gives an empty one.
std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Holds the folder of path (from start, or from its check start) and runs
// act on it; a link on the way or a folder that cannot be held is reported.
template <typename Act>
void InHeldFolder(const std::string& path, const char* start, RemovalReport* report, Act act) {
  HeldFolders held;
  char found[MAX_PATH];
  // act runs only while the chain is held. A missing parent means there is nothing to delete, so
  // it is not reported. For a link the report gets the link's own path from found; for a failed
  // hold it gets the path that could not be reached.
  switch (HoldFolderChain(ParentOf(path).c_str(), start, &held, found)) {
    case kHoldHeld:
      act();
      ReleaseFolderChain(&held);
      return;
    case kHoldMissing:
      return;
    case kHoldLink:
      Note(&report->links, found);
      return;
    case kHoldFailed:
      Note(&report->failures, path);
      return;
  }
}

// found is read only for kGuardedLink, so callers may pass it uninitialised. Results other than
// these two leave no trace in the report.
void Account(GuardedResult result, const std::string& path, const char* found, RemovalReport* report) {
  if (result == kGuardedLink) Note(&report->links, found);
  if (result == kGuardedFailed) Note(&report->failures, path);
}

void DeleteGuarded(const std::string& path, const char* start, RemovalReport* report) {
  InHeldFolder(path, start, report, [&] {
    char found[MAX_PATH];
    // Recorded before the deletion, so that a run ended between the two leaves a record without a
    // deletion, not a deletion without a record.
    RecordDeletion(path.c_str());
    Account(DeleteFileInHeldFolder(path.c_str(), found), path, found, report);
    NoteChangeForTest();
  });
}

void RemoveFolderGuarded(const std::string& path, RemovalReport* report) {
  InHeldFolder(path, NULL, report, [&] {
    char found[MAX_PATH];
    Account(RemoveFolderInHeldFolder(path.c_str(), found), path, found, report);
    NoteChangeForTest();
  });
}

// Counts backslashes, so a folder always has a greater depth than the one that contains it:
// "C:\A\B" is 2 and "C:\A" is 1.
size_t Depth(const std::string& path) { return size_t(std::count(path.begin(), path.end(), '\\')); }

// The size must exceed the suffix, so a text that is only the suffix does not count. sizeof less
// the terminator gives the length only while kFolderSuffix is declared as an array, not a pointer.
bool EndsWithSuffix(const std::string& folder) {
  size_t length = sizeof(kFolderSuffix) - 1;
  return folder.size() > length && SameRecordText(folder.substr(folder.size() - length), kFolderSuffix);
}

std::string ShellFolder(int csidl) {
  // A folder 1251 cannot hold holds no shortcut the record could name.
  char path[MAX_PATH] = "";
  if (SHGetFolderPath1251(csidl, path) != S_OK) return std::string();
  return path;
}

void RemoveShortcut(const std::string& path, const std::string& desktop, const std::string& programs,
                    RemovalReport* report) {
  // The entry's text is not taken on trust: a path that IsOurShortcutPath does not accept for
  // these two folders is left alone and not reported.
  if (path.empty() || !IsOurShortcutPath(path.c_str(), desktop.c_str(), programs.c_str())) return;
  // From the shell's folder down: only the maker's folder between them
  // could be a planted link.
  std::string makers = MakersShortcutFolder(path.c_str(), programs.c_str());
  // A shortcut directly on the desktop is checked from the desktop folder; any other accepted path
  // is checked from the programs folder.
  const std::string& start = SameRecordFolder(ParentOf(path).c_str(), desktop.c_str()) ? desktop : programs;
  DeleteGuarded(path, start.c_str(), report);
  if (makers.empty()) return;
  // Comes after the shortcut's deletion, because the folder can be empty only then. It is
  // attempted even if that deletion failed.
  InHeldFolder(makers, programs.c_str(), report, [&] {
    char found[MAX_PATH];
    Account(RemoveFolderInHeldFolder(makers.c_str(), found), makers, found, report);
  });
}

// A key's default value has an empty name, so it is shown by a fixed label instead of leaving
// nothing after the colon.
std::string ValueLabel(const char* key, const char* name) {
  return std::string("HKEY_CLASSES_ROOT\\") + key + " : " + (name[0] ? name : "(по умолчанию)");
}

void RemovePlannedFiles(const std::vector<RootedPath>& files, const char* installDir, const char* workDir,
                        const char* skip, RemovalReport* report) {
  for (const RootedPath& file : files) {
    const char* root = file.inWorkFolder ? workDir : installDir;
    // An empty root means that this side is not to be touched. Without the test Join would turn
    // "a.txt" into "\a.txt", a path from the root of the current drive.
    if (!root[0]) continue;
    std::string path = Join(root, file.relativePath);
    // One hold serves the file and its kept names, since the suffix only lengthens the file name
    // and all of them share a parent folder.
    InHeldFolder(path, NULL, report, [&] {
      char found[MAX_PATH];
      // Only the file's own name is skipped; its kept names are still deleted below. An empty skip
      // equals no joined path.
      if (!SameRecordText(path.c_str(), skip)) {
        // A Remove is only ever finished, never undone: a deletion it
        // could not record is made all the same.
        RecordDeletion(path.c_str());
        Account(DeleteFileInHeldFolder(path.c_str(), found), path, found, report);
        NoteChangeForTest();
      }
      // Left by a run that was ended by force.
      for (const std::string& kept : KeptFileNames(path))
        Account(DeleteFileInHeldFolder(kept.c_str(), found), kept, found, report);
    });
  }
}

void RemovePlannedFolders(const std::vector<RootedPath>& folders, const char* installDir, const char* workDir,
                          RemovalReport* report) {
  // Keeps the order of the list, which has to be deepest first: a folder goes only when empty, so
  // its subfolders must be tried before it.
  for (const RootedPath& folder : folders) {
    const char* root = folder.inWorkFolder ? workDir : installDir;
    if (root[0]) RemoveFolderGuarded(Join(root, folder.relativePath), report);
  }
}

void RemoveRecordedShortcuts(const UninstallEntry& entry, RemovalReport* report) {
  std::string desktop = ShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY);
  std::string programs = ShellFolder(CSIDL_COMMON_PROGRAMS);
  RemoveShortcut(entry.tableShortcut, desktop, programs, report);
  RemoveShortcut(entry.panelShortcut, desktop, programs, report);
}

void RemoveFileTypeValues(const char* installDir, const InstallationLog* log, REGSAM view, RemovalReport* report) {
  // ".qvp" names the application key, not a folder: its values are this
  // installation's while the application key starts it, or is gone.
  std::string command;
  // Settled before the loop, which deletes and rewrites values and could change the answer. A
  // command that cannot be read counts as gone, and so as ours.
  bool applicationOurs = !ReadTextIn(HKEY_CLASSES_ROOT, kApplicationCommandKey, "", view, &command) ||
                         CommandStartsProgramIn(command.c_str(), installDir);
  for (const FileTypeValue& value : kFileTypeValues) {
    std::string ours;
    std::string current;
    // A value is touched only while it still holds the text this installation would write. One
    // that is missing or has since been changed by another program is passed over without a
    // report.
    if (!OurValueText(value.data, installDir, &ours) ||
        !ReadTextIn(HKEY_CLASSES_ROOT, value.key, value.name, view, &current) || !SameRecordText(current, ours))
      continue;
    // The open command and the icon reference are compared with text made for installDir, so the
    // match alone settles whose they are. Other data also needs applicationOurs.
    bool folderSpecific = value.data == kDataOpenCommand || value.data == kDataIconReference;
    if (!folderSpecific && !applicationOurs) continue;
    // The earlier value is written back with its own type only if the log says that one existed.
    // Without a log, or without such a record in it, our value is simply deleted.
    const PreviousValue* previous = log ? FindPreviousValue(*log, true, value.key, value.name) : nullptr;
    bool done = previous && previous->existed
                    ? WriteValueIn(HKEY_CLASSES_ROOT, value.key, value.name, view, previous->type, previous->data)
                    : DeleteValueIn(HKEY_CLASSES_ROOT, value.key, value.name, view);
    if (!done) Note(&report->failures, ValueLabel(value.key, value.name));
  }
  // Deepest first, each key and the keys above it up to its top; a key that
  // holds anything another program put there stays. The key that offers
  // the program in "Open with" holds nothing even when it is another
  // installation's.
  for (size_t i = kFileTypeKeyCount; i-- > 0;) {
    const FileTypeTop* top = FileTypeTopOf(kFileTypeKeys[i]);
    if (!top || (top->followsApplicationKey && !applicationOurs)) continue;
    // With a top of "A", the key "A\b\c" is tried, then "A\b", then "A"; the parent of "A" is
    // empty and shorter than the top, which ends the loop. This needs a top key that is not empty.
    // A key that stays is no failure, so the result is not looked at.
    for (std::string key = kFileTypeKeys[i]; key.size() >= std::strlen(top->key); key = ParentOf(key))
      DeleteKeyIfEmptyIn(HKEY_CLASSES_ROOT, key.c_str(), view);
  }
  // Explorer caches file types, as it does when the installer adds them.
  SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, NULL, NULL);
}

std::string CurrentWorkFolderText(const RecordedInstallation& installation) {
  switch (installation.workFolderProblem) {
    case kWorkFolderFine:
      return std::string();
    case kWorkFolderUnknown:
    case kWorkFolderNotAbsolute:
      return "Рабочая папка Vantorel не найдена (в папке программы нет пригодного файла workpath), "
             "поэтому рабочие данные не удалены.";
    case kWorkFolderDriveRoot:
    case kWorkFolderSystem:
      return "Файл workpath называет папку\r\n" + installation.namedWorkDir +
             "\r\n(корень диска или папку Windows), которая не может быть рабочей папкой Vantorel, поэтому в ней "
             "ничего не удалено.";
    case kWorkFolderNotRecorded:
      return "Файл workpath называет папку\r\n" + installation.namedWorkDir +
             "\r\nа журнал установки другую, поэтому рабочие данные не удалены.";
  }
  return std::string();
}


}  // namespace

void RemoveInstallation(const RecordedInstallation& installation, const RemovalPlan& plan, const char* skip,
                        RemovalReport* report) {
  const char* installDir = installation.installDir.c_str();
  // Each earlier work folder is passed below as the work root with an empty install root, which
  // fits because PlanRemoval marks all files of those plans as inWorkFolder.
  RemovePlannedFiles(plan.files, installDir, installation.workDir.c_str(), skip, report);
  for (const EarlierWorkPlan& earlier : plan.earlierWork)
    RemovePlannedFiles(earlier.files, "", earlier.folder.c_str(), "", report);
  if (installation.entryIsOurs) RemoveRecordedShortcuts(installation.entry, report);
  // A null log makes the call delete our values, as there is nothing to put back.
  RemoveFileTypeValues(installDir, installation.hasLog ? &installation.log : NULL, installation.view, report);
}

namespace {

void RemoveRecord(const RecordedInstallation& installation, const RemovalPlan& plan, RemovalReport* report) {
  RemovePlannedFiles(plan.recordFiles, installation.installDir.c_str(), "", "", report);
}

void RemoveEntry(const RecordedInstallation& installation, RemovalReport* report) {
  // Any failure so far keeps the entry, so the installation stays listed for another try. Links
  // alone do not, since a second run would stop at them again.
  if (!report->failures.empty() || !installation.entryIsOurs) return;
  if (!DeleteUninstallEntry(installation.view))
    report->failures.push_back(std::string("HKEY_LOCAL_MACHINE\\") + kUninstallKeyPath);
  NoteChangeForTest();
}

// Planned subfolders go before the roots. FinishRemoval may call this twice, so it must bear
// finding folders that are already gone.
void RemoveFolders(const RecordedInstallation& installation, const RemovalPlan& plan, RemovalReport* report) {
  const char* installDir = installation.installDir.c_str();
  const char* workDir = installation.workDir.c_str();
  RemovePlannedFolders(plan.folders, installDir, workDir, report);
  std::vector<std::string> roots = {workDir, installDir};
  for (const EarlierWorkPlan& earlier : plan.earlierWork) {
    RemovePlannedFolders(earlier.folders, "", earlier.folder.c_str(), report);
    roots.push_back(earlier.folder);
  }
  std::vector<std::string> folders;
  for (const std::string& root : roots) {
    if (root.empty()) continue;
    folders.push_back(root);
    // The parent is taken only above a root with the suffix; above any other root it may be a
    // folder the installation has no claim to.
    if (EndsWithSuffix(root)) folders.push_back(ParentOf(root));
  }
  // The roots are sorted together because one may lie inside another: a work folder "C:\A\B\Work"
  // (3) must go before an install folder "C:\A\B" (2).
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  for (const std::string& folder : folders) RemoveFolderGuarded(folder, report);
}

}  // namespace

void FinishRemoval(const RecordedInstallation& installation, const RemovalPlan& plan, bool is64BitOs,
                   RemovalReport* report) {
  RemoveFolders(installation, plan, report);
  // The record names what is left to remove, so it may go only when nothing failed. The journal is
  // closed before the second pass because it lies in the install folder, which could not be empty
  // with it there.
  if (report->failures.empty()) {
    RemoveRecord(installation, plan, report);
    CloseRemoveJournal();
    RemoveFolders(installation, plan, report);
  }
  // Looks at failures again, so a failure while deleting the record or in the second pass also
  // keeps the entry. ForgetRun follows in either case.
  RemoveEntry(installation, report);
  ForgetRun(installation.installDir.c_str(), is64BitOs);
}

// Five lines with atMost 3 give three lines and then a line counting 2 more. Each line starts with
// its break, so the result can follow a heading directly, and an empty list adds nothing.
std::string ListedLines(const std::vector<std::string>& lines, size_t atMost) {
  std::string text;
  for (size_t i = 0; i < lines.size() && i < atMost; ++i) text += "\r\n" + lines[i];
  if (lines.size() > atMost)
    text += "\r\n... и ещё " + std::to_string(static_cast<unsigned long>(lines.size() - atMost));
  return text;
}

std::string WorkFolderNotes(const RecordedInstallation& installation, size_t listedAtMost) {
  std::string earlier;
  if (!installation.refusedEarlierWork.empty())
    earlier = "Журнал установки называет как прежнюю рабочую папку Vantorel папки, которые не могут ею быть "
              "(корень диска или папку Windows), поэтому в них ничего не удалено:" +
              ListedLines(installation.refusedEarlierWork, listedAtMost);
  std::string current = CurrentWorkFolderText(installation);
  // The blank line goes in only between two texts. If either is empty, the plain sum is the other
  // one, or empty when both are.
  return current.empty() || earlier.empty() ? current + earlier : current + "\r\n\r\n" + earlier;
}

