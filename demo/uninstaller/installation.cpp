/*
 * Gathers what the uninstaller's folder, the registry entry, the log and "workpath" say about one
 * installation into a single record. The log is read before the work folder is judged, because
 * that check also takes the folder the log names.
 */
#include "demo/uninstaller/installation.h"

#include "demo/common/install_paths.h"
#include "integration/installation_record.h"
#include "integration/registry_access.h"
#include "shell/platform_text.h"

bool FindInstallation(const char* originalExe, Installation* installation) {
  *installation = Installation();
  char ownFolder[kPathCapacity];
  ParentFolder(originalExe, ownFolder);
  if (!ownFolder[0]) return false;
  installation->installDir = LongFolderForm(ownFolder);
  // Points into installation->installDir, which must stay unchanged while this is in use.
  const char* installDir = installation->installDir.c_str();

  installation->view = NativeRegistryView();
  ReadUninstallEntry(installation->view, &installation->entry);
  installation->entryIsOurs =
      installation->entry.present &&
      SameRecordFolder(LongFolderForm(installation->entry.installLocation.c_str()).c_str(), installDir);

  bool logPresent = false;
  installation->hasLog = ReadInstallationLogFile(installDir, &installation->log, &logPresent);
  // hasLog is false both for an absent log and for a refused one; logPresent tells them apart.
  installation->logDamaged = logPresent && !installation->hasLog;

  char workpath[kPathCapacity];
  bool hasWorkpath = JoinPath(workpath, installDir, "workpath") && GetFileAttributes1251(workpath) != INVALID_FILE_ATTRIBUTES;
  char workDir[kPathCapacity] = "";
  if (hasWorkpath) ReadWorkFolder(installDir, workDir, NULL);
  if (workDir[0]) installation->namedWorkDir = LongFolderForm(workDir);
  char windowsDir[MAX_PATH] = "";
  UINT length = GetWindowsDirectory1251(windowsDir, MAX_PATH);
  // A result of MAX_PATH or more is the size needed, not a filled buffer, so the path is emptied.
  if (length == 0 || length >= MAX_PATH) windowsDir[0] = 0;
  std::string logWorkDir = installation->hasLog ? LongFolderForm(installation->log.workDir.c_str()) : std::string();
  installation->workFolderProblem =
      CheckWorkFolder(installation->namedWorkDir.c_str(), LongFolderForm(windowsDir).c_str(), logWorkDir.c_str());
  if (installation->workFolderProblem == kWorkFolderFine) installation->workDir = installation->namedWorkDir;
  // Presence is enough: a refused log or an unusable "workpath" still marks an installation.
  return hasWorkpath || logPresent || installation->entryIsOurs;
}
