/*
 * Reads the uninstall entry's paths from one registry view, deletes the entry, and brings folder
 * paths to a long form in which they can be compared.
 */
#include "integration/uninstall_entry.h"

#include <cstring>

#include "integration/installation_record.h"
#include "integration/registry_access.h"
#include "integration/removal_plan.h"
#include "payload/payload_limits.h"
#include "shell/platform_text.h"

// The reset clears what an earlier read left in entry, so a missing key gives present false and
// empty paths. Unusable values are not reported here.
void ReadUninstallEntry(REGSAM view, UninstallEntry* entry) {
  *entry = UninstallEntry();
  entry->present = KeyPresentIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, view);
  if (!entry->present) return;
  ReadEntryPath(kInstallLocationValue, view, &entry->installLocation);
  ReadEntryPath(kDesktopShortcutValue, view, &entry->tableShortcut);
  ReadEntryPath(kProgramsShortcutValue, view, &entry->panelShortcut);
}

bool ReadEntryPath(const char* name, REGSAM view, std::string* path) {
  DWORD type = REG_NONE;
  if (!ReadTextIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, name, view, path, &type)) return false;
  if (type != REG_EXPAND_SZ) return true;
  char expanded[MAX_PATH];
  // A result of 0 counts as a failure unless the stored text was itself empty. On failure path is
  // emptied, so no unexpanded text is left in it.
  bool fits = ExpandEnvironmentStrings1251(path->c_str(), expanded, MAX_PATH) > 0 || path->empty();
  *path = fits ? expanded : "";
  return fits;
}

bool DeleteUninstallEntry(REGSAM view) { return DeleteKeyTreeIn(HKEY_LOCAL_MACHINE, kUninstallKeyPath, view); }

std::string LongFolderForm(const char* folder) {
  char longForm[MAX_PATH];
  if (GetLongPathName1251(folder, longForm, MAX_PATH) != 0) return longForm;
  DWORD error = GetLastError();
  // A folder not made yet: the long form of the part that is there, and the
  // rest as it is.
  const char* slash = std::strrchr(folder, '\\');
  // Only a missing folder is retried through its parent; a text with no usable last part is given
  // back as it is.
  if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || !slash || slash - folder < 2 || !slash[1])
    return folder;
  std::string parent(folder, size_t(slash - folder));
  // If only "C:\LONG~ZAT" exists, "C:\LONG~ZAT\New\Sub" recurses up to it and gets "\New" and then
  // "\Sub" put back. A volume root is not looked up, which ends the recursion.
  std::string result = (IsVolumeRoot(parent.c_str()) ? parent : LongFolderForm(parent.c_str())) + slash;
  return result.size() <= kMaxPathChars ? result : folder;
}
