// Which installation this uninstaller belongs to: the one in the folder that
// holds the original Uninstall.exe. The uninstall entry is that
// installation's only when its "InstallLocation" names the same folder; an
// entry of another installation (a later one elsewhere) is left alone, and
// with it the shortcuts it records.
#pragma once

#include "demo/common/install_paths.h"
#include "demo/uninstaller/registration.h"

struct Installation {
  // The install folder as the paths are built on: the entry's
  // "InstallLocation" text when the entry is ours (the installer made the
  // "workpath" text relative to exactly that text), else the folder of
  // Uninstall.exe.
  char installDir[kPathCapacity];
  char workDir[kPathCapacity];  // empty when "workpath" is missing or unusable
  bool entryIsOurs;
  UninstallEntry entry;
};

// False when nothing shows that the folder of originalExe holds an
// installation: neither a "workpath" file there nor an entry naming it.
bool FindInstallation(const char* originalExe, Installation* installation);
