/*
 * Gathers what the uninstall entry, the log and workpath say about one folder into a single struct
 * and judges from them whether an installation is there. The folder is brought to its long form
 * first because the later comparisons rely on it, and a work folder passes CheckWorkFolder before
 * it is offered for action. RegisteredInstallationFolder runs the same reading starting from the
 * folder the entry names.
 */
#include "integration/recorded_installation.h"

#include "integration/installation_record.h"
#include "integration/registry_access.h"
#include "payload/workpath.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"

namespace {

// The folder Run without installing writes into: TEMP and the run suffix.
bool IsRunFolder(const std::string& folder) {
  size_t suffix = sizeof(kRunFolderSuffix) - 1;
  // Only the ending is compared: "C:\T\Orvelstane\Vantorel_Temp" matches, the bare suffix with
  // nothing before it does not.
  return folder.size() > suffix && SameRecordText(folder.substr(folder.size() - suffix), kRunFolderSuffix);
}

}  // namespace

bool ReadRecordedInstallation(const char* folder, RecordedInstallation* installation, const char* resumedWorkDir) {
  *installation = RecordedInstallation();
  if (!folder[0]) return false;
  installation->installDir = LongFolderForm(folder);
  // Points into installation->installDir, so that string must stay unchanged until the function
  // returns.
  const char* installDir = installation->installDir.c_str();

  installation->view = NativeRegistryView();
  ReadUninstallEntry(installation->view, &installation->entry);
  installation->entryIsOurs =
      installation->entry.present &&
      SameRecordFolder(LongFolderForm(installation->entry.installLocation.c_str()).c_str(), installDir);
  installation->hasUninstaller = PathExists((installation->installDir + "\\" + kUninstallerFileName).c_str());

  bool logPresent = false;
  installation->hasLog = ReadInstallationLogFile(installDir, &installation->log, &logPresent);
  installation->logDamaged = logPresent && !installation->hasLog;

  char workpath[kPathTextBytes];
  installation->hasWorkpath = WorkpathFilePath(installDir, workpath) && PathExists(workpath);
  char text[kPathTextBytes];
  size_t stored = 0;
  char workDir[kPathTextBytes] = "";
  if (installation->hasWorkpath && ReadWorkpathText(installDir, text, &stored))
    ResolveStoredWorkpath(installDir, text, stored, workDir);
  // The resumed folder replaces a missing workpath file only; a file that is there but unusable
  // leaves workDir empty.
  if (!installation->hasWorkpath && resumedWorkDir[0]) CopyPath(workDir, resumedWorkDir);
  if (workDir[0]) installation->namedWorkDir = LongFolderForm(workDir);
  char windows[MAX_PATH] = "";
  GetWindowsDirectory1251(windows, MAX_PATH);
  std::string windowsDir = LongFolderForm(windows);
  std::string logWorkDir = installation->hasLog ? LongFolderForm(installation->log.workDir.c_str()) : std::string();
  installation->workFolderProblem =
      CheckWorkFolder(installation->namedWorkDir.c_str(), windowsDir.c_str(), logWorkDir.c_str());
  if (installation->workFolderProblem == kWorkFolderFine) installation->workDir = installation->namedWorkDir;

  // An earlier work folder is named by the log alone: acted on only when it
  // could be a work folder at all.
  std::vector<EarlierWorkFolder> usable;
  // Each element is copied because its folder is rewritten here; the log's list is replaced as a
  // whole after the loop.
  for (EarlierWorkFolder earlier : installation->log.earlierWork) {
    earlier.folder = LongFolderForm(earlier.folder.c_str());
    if (CheckWorkFolder(earlier.folder.c_str(), windowsDir.c_str(), "") == kWorkFolderFine)
      usable.push_back(earlier);
    else
      installation->refusedEarlierWork.push_back(earlier.folder);
  }
  installation->log.earlierWork = usable;
  bool recorded = logPresent || installation->entryIsOurs || resumedWorkDir[0];
  // With workpath alone in such a folder, runFolder becomes true and the result false; a log there
  // makes recorded true, so runFolder stays false and the result is true.
  installation->runFolder = !recorded && IsRunFolder(installation->installDir);
  return recorded || (installation->hasWorkpath && !installation->runFolder);
}

bool HoldsInstallationFiles(const RecordedInstallation& installation) {
  return installation.hasWorkpath || installation.hasLog || installation.logDamaged ||
         (installation.entryIsOurs && installation.hasUninstaller);
}

std::string RegisteredInstallationFolder() {
  UninstallEntry entry;
  ReadUninstallEntry(NativeRegistryView(), &entry);
  RecordedInstallation installation;
  // An entry naming this folder is enough for the first call even when the folder is gone, so the
  // second checks that files are left.
  if (!ReadRecordedInstallation(entry.installLocation.c_str(), &installation) ||
      !HoldsInstallationFiles(installation))
    return std::string();
  return installation.installDir;
}
