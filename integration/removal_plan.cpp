/*
 * Turns the embedded list and the installation log into lists of files and folders to remove, and
 * judges whether a work folder may be acted on at all. PlanRemoval passes paths through Add, which
 * drops duplicates, then derives the parent folders and sorts them deepest first. The code that
 * carries out the plan relies on that order, since a folder can go only after its subfolders.
 */
#include "integration/removal_plan.h"

#include <algorithm>
#include <cstring>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"
#include "payload/workpath.h"

namespace {

// Both the root and the path must match: the same relative path below the install folder and below
// the work folder makes two separate entries.
bool Contains(const std::vector<RootedPath>& paths, const RootedPath& path) {
  for (const RootedPath& p : paths)
    if (p.inWorkFolder == path.inWorkFolder && SameRecordText(p.relativePath, path.relativePath)) return true;
  return false;
}

void Add(std::vector<RootedPath>* paths, bool inWorkFolder, const std::string& relativePath) {
  RootedPath path = {inWorkFolder, relativePath};
  if (!Contains(*paths, path)) paths->push_back(path);
}

// Every folder above path, below its root.
void AddFoldersAbove(std::vector<RootedPath>* folders, bool inWorkFolder, const std::string& path) {
  // For "a\b\c.txt" this adds "a" and then "a\b". The last part is never added, so a file directly
  // below its root adds nothing.
  for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1))
    Add(folders, inWorkFolder, path.substr(0, slash));
}

size_t Depth(const RootedPath& path) {
  return size_t(std::count(path.relativePath.begin(), path.relativePath.end(), '\\'));
}

// Unlike a file, a logged folder is itself added along with those above it, so folders that hold
// no planned file are covered too.
void AddLoggedFolders(const std::vector<LoggedFolder>& logged, bool withWorkFolder, std::vector<RootedPath>* folders) {
  for (const LoggedFolder& folder : logged) {
    if (!withWorkFolder && folder.inWorkFolder) continue;
    Add(folders, folder.inWorkFolder, folder.relativePath);
    AddFoldersAbove(folders, folder.inWorkFolder, folder.relativePath);
  }
}

// The folders of the files too, deepest first.
void CompleteFolders(const std::vector<RootedPath>& files, std::vector<RootedPath>* folders) {
  // Has to come after the logged folders were added, because the sort covers only what is in the
  // list by then. Install and work folders may mix in the result; only the order within one root
  // matters.
  for (const RootedPath& file : files) AddFoldersAbove(folders, file.inWorkFolder, file.relativePath);
  std::stable_sort(folders->begin(), folders->end(),
                   [](const RootedPath& a, const RootedPath& b) { return Depth(a) > Depth(b); });
}

// For the parent "C:\Windows\" the length without the end backslash is 10. "C:\Windows\Temp" has a
// backslash at index 10 and is within; "C:\WindowsOld" has "O" there and is not. The folder itself
// ends at that index and counts as within.
bool IsWithin(const char* folder, const char* parent) {
  size_t length = std::strlen(parent);
  while (length > 0 && parent[length - 1] == '\\') --length;
  if (length == 0 || std::strlen(folder) < length) return false;
  std::string head(folder, length);
  return SameRecordText(head.c_str(), std::string(parent, length).c_str()) &&
         (folder[length] == 0 || folder[length] == '\\');
}

}  // namespace

// The first problem found is the one returned. An empty windowsDir or logWorkDir skips its own
// test, so without a log the folder cannot be kWorkFolderNotRecorded.
WorkFolderProblem CheckWorkFolder(const char* workDir, const char* windowsDir, const char* logWorkDir) {
  if (!workDir[0]) return kWorkFolderUnknown;
  bool unc = workDir[0] == '\\' && workDir[1] == '\\';
  if (!StartsWithDriveRoot(workDir) && !unc) return kWorkFolderNotAbsolute;
  if (IsVolumeRoot(workDir)) return kWorkFolderDriveRoot;
  if (windowsDir[0] && IsWithin(workDir, windowsDir)) return kWorkFolderSystem;
  if (logWorkDir[0] && !SameRecordFolder(workDir, logWorkDir)) return kWorkFolderNotRecorded;
  return kWorkFolderFine;
}

RemovalPlan PlanRemoval(const std::vector<RootedPath>& embedded, const InstallationLog* log, bool withWorkFolder) {
  RemovalPlan plan;
  for (const RootedPath& file : embedded)
    if (withWorkFolder || !file.inWorkFolder) Add(&plan.files, file.inWorkFolder, file.relativePath);
  if (log) {
    for (const LoggedFile& file : log->files)
      if (withWorkFolder || !file.inWorkFolder) Add(&plan.files, file.inWorkFolder, file.relativePath);
    AddLoggedFolders(log->folders, withWorkFolder, &plan.folders);
    for (const EarlierWorkFolder& earlier : log->earlierWork) {
      EarlierWorkPlan work;
      work.folder = earlier.folder;
      // Marked as below the work folder whatever the log's flag says, because RemovePlannedFiles
      // gets no install root for these plans and would skip the rest.
      for (const LoggedFile& file : earlier.files) Add(&work.files, true, file.relativePath);
      AddLoggedFolders(earlier.folders, true, &work.folders);
      CompleteFolders(work.files, &work.folders);
      plan.earlierWork.push_back(work);
    }
  }
  // The record itself goes with the files it names.
  for (const char* own : {kWorkpathFileName, kLogFileName, kLogPartialFileName}) Add(&plan.recordFiles, false, own);
  // Without a log the folder list is still empty here, so the folders come from the embedded files
  // alone.
  CompleteFolders(plan.files, &plan.folders);
  return plan;
}

// Ten names: the bare suffix, then the suffix with 1 to 9. They are made without looking at the
// disk, so most may not exist.
std::vector<std::string> KeptFileNames(const std::string& path) {
  std::vector<std::string> names = {path + kKeptSuffix};
  for (char digit = '1'; digit <= '9'; ++digit) names.push_back(path + kKeptSuffix + digit);
  return names;
}
