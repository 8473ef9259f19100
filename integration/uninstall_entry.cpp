#include "integration/uninstall_entry.h"

#include "integration/installation_record.h"
#include "integration/registry_access.h"
#include "shell/platform_text.h"

void ReadUninstallEntry(REGSAM view, UninstallEntry* entry) {
  *entry = UninstallEntry();
  entry->present = KeyPresentIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, view);
  if (!entry->present) return;
  ReadTextIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, kInstallLocationValue, view, &entry->installLocation);
  ReadTextIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, kDesktopShortcutValue, view, &entry->tableShortcut);
  ReadTextIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, kProgramsShortcutValue, view, &entry->panelShortcut);
}

bool DeleteUninstallEntry(REGSAM view) { return DeleteKeyTreeIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, view); }

std::string LongFolderForm(const char* folder) {
  char longForm[MAX_PATH];
  // 0 also when the long form does not fit or 1251 cannot hold it.
  if (GetLongPathName1251(folder, longForm, MAX_PATH) == 0) return folder;
  return longForm;
}
