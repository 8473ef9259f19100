#include "demo/uninstaller/installation.h"

#include <windows.h>

bool FindInstallation(const char* originalExe, Installation* installation) {
  char ownFolder[kPathCapacity];
  ParentFolder(originalExe, ownFolder);
  installation->workDir[0] = 0;
  installation->installDir[0] = 0;
  if (!ownFolder[0]) return false;

  ReadUninstallEntry(&installation->entry);
  installation->entryIsOurs =
      installation->entry.present && SameFolder(installation->entry.installLocation, ownFolder);
  CopyPathText(installation->installDir,
               installation->entryIsOurs ? installation->entry.installLocation : ownFolder);

  char workpath[kPathCapacity];
  bool hasWorkpath = JoinPath(workpath, installation->installDir, "workpath") &&
                     GetFileAttributesA(workpath) != INVALID_FILE_ATTRIBUTES;
  if (hasWorkpath) ReadWorkFolder(installation->installDir, installation->workDir, NULL);
  return hasWorkpath || installation->entryIsOurs;
}
