// Folders on a network share and at a drive's root, which Wine maps onto
// folders of the prefix (tests/support/with_mapped_folders.sh): an
// installation on a share, typed as a user may type it, is installed,
// repaired and removed in its canonical form; and Repair takes the folders
// an installation registered as they are, refusing only what it cannot use.
// What the runs leave is judged through the mapping and through the folder
// behind it.
#include <windows.h>

#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/e2e/uninstallation.h"
#include "tests/support/mapped_folders.h"

namespace {

const char kRemoveThenInstall[] =
    "Восстановить программу нельзя: выберите на первой странице «Удалить», затем «Установить».";

// The same place through the share or the drive, and through the folder
// behind it.
std::string Behind(const std::string& path) {
  const struct {
    const char* mapped;
    const char* folder;
  } kMappings[] = {{kMappedShare, kMappedShareFolder}, {kMappedDrive, kMappedDriveFolder}};
  for (const auto& m : kMappings) {
    size_t length = strlen(m.mapped);
    if (_strnicmp(path.c_str(), m.mapped, length) == 0 && (path.size() == length || path[length] == '\\'))
      return m.folder + path.substr(length);
  }
  return path;
}

void ExpectPayloadGone(const std::string& installDir, const std::string& workDir) {
  Step("check that the payload's files are gone");
  for (const std::string& file : PayloadFiles(PayloadAppFolder()))
    if (FileExists(installDir + "\\" + file)) Fail("%s is left", (installDir + "\\" + file).c_str());
  for (const std::string& file : PayloadFiles(PayloadWorkFolder()))
    if (FileExists(workDir + "\\" + file)) Fail("%s is left", (workDir + "\\" + file).c_str());
}

// Damage that a Repair must undo: the first program file and the work data
// gone.
void Damage(const std::string& installDir, const std::string& workDir) {
  Step("damage the installation");
  std::string first = installDir + "\\" + PayloadFiles(PayloadAppFolder())[0];
  if (!DeleteFileIfAny(first)) Fail("cannot delete %s", first.c_str());
  for (const std::string& file : PayloadFiles(PayloadWorkFolder()))
    if (!DeleteFileIfAny(workDir + "\\" + file)) Fail("cannot delete %s", file.c_str());
}

void RepairThroughPages(const std::vector<std::string>& environment, const std::string& shownInstallDir,
                        const std::string& shownWorkDir) {
  Process setup = StartInstaller(environment);
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
  Step("the folder page of the Repair shows the registered folders");
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, shownInstallDir.c_str());
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, shownWorkDir.c_str());
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, false);
}

// Each spelling: Install (the edits then show the canonical form, which is
// what the entry records), Repair of a damaged installation, Remove through
// its Uninstall.exe; the files are judged on the share and behind it.
void NetworkFolderInstalledRepairedRemoved() {
  const std::string share = kMappedShare;
  const struct {
    const char* what;
    std::string install, work;                    // typed
    std::string canonicalInstall, canonicalWork;  // shown and stored
    const char* workpath;
  } kCases[] = {
      {"as written, both folders on the share", share + "\\Orvelstane\\Vantorel", share + "\\Data",
       share + "\\Orvelstane\\Vantorel", share + "\\Data", "\\\\vantorel-nas\\setup\\Data"},
      {"slashes, a dot-dot and a trailing slash", "//vantorel-nas/setup/x/../Apps/Vantorel/",
       "//vantorel-nas/setup/Apps/Vantorel/Data", share + "\\Apps\\Vantorel", share + "\\Apps\\Vantorel\\Data",
       ".\\Data"},
      {"the \\\\?\\UNC\\ prefix, other letter case, the work folder on the local disk",
       "\\\\?\\UNC\\VANTOREL-NAS\\Setup\\Prefixed", "", "\\\\VANTOREL-NAS\\Setup\\Prefixed", "", NULL},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-share");
    // No work folder typed: one on the local disk.
    std::string work = c.work.empty() ? root + "\\Work" : c.work;
    std::string workDir = c.work.empty() ? work : c.canonicalWork;
    std::string workpath = c.workpath ? c.workpath : workDir;
    DeferRemoveInstallation(Behind(c.canonicalInstall), Behind(workDir));

    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
    SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, c.install);
    SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, work);
    // The folder page is gone once the progress page shows; the canonical
    // form it took is judged by what the run recorded (InstallLocation,
    // workpath), and the edits showing it where the page stays by
    // guards.typed_folders_installed_in_canonical_form.
    HWND progressPage = GoOnToProgress(setup, folderPage);
    WaitDone(setup, progressPage);
    Finish(setup, progressPage, false);
    ExpectPayloadInstalled(c.canonicalInstall, workDir);
    ExpectPayloadInstalled(Behind(c.canonicalInstall), Behind(workDir));
    ExpectWorkpath(c.canonicalInstall, workpath);
    std::string location;
    if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kView64) ||
        location != c.canonicalInstall)
      Fail("InstallLocation reads \"%s\", expected \"%s\"", location.c_str(), c.canonicalInstall.c_str());

    Damage(c.canonicalInstall, workDir);
    RepairThroughPages({}, c.canonicalInstall, workDir);
    ExpectPayloadInstalled(Behind(c.canonicalInstall), Behind(workDir));

    Uninstallation run;
    std::string final = AnswerYes(ChooseRemove(c.canonicalInstall, &run), &run);
    if (final != kUninstallDone) Fail("the uninstaller ends with \"%s\"", final.c_str());
    ExpectPayloadGone(Behind(c.canonicalInstall), Behind(workDir));
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, kView64)) Fail("the uninstall entry is left");
  }
}

// A Repair refused with this text, and the installer ended with
// "Отмена": on the mode page when shownInstall is empty (the folder page
// never opens), else on the folder page, which shows that install folder.
void ExpectRepairRefused(const std::vector<std::string>& environment, const std::string& shownInstall,
                         const std::string& refusal) {
  Process setup = StartInstaller(environment);
  if (!shownInstall.empty()) {
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
    ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, shownInstall.c_str());
    Click(folderPage, IDC_FOLDER_NEXT);
    ExpectRefused(setup, folderPage, refusal);
    Click(folderPage, IDC_FOLDER_CANCEL);
  } else {
    HWND page = WaitPage(setup, kModePage);
    Step("mark \"Восстановить\", press \"Далее >\"");
    ChooseMode(page, IDC_MODE_REPAIR);
    HWND box = WaitMessageBox(setup, "Ошибка");
    ExpectMessageBoxText(box, refusal);
    PressMessageBoxButton(box, IDOK);
    WaitHidden(box, "the refusal");
    Settle(page);
    if (FindPage(setup, kFolderPage)) Fail("the folder page opened after the refusal");
    Click(page, IDC_MODE_CANCEL);
  }
  if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
}

// Empties the folder behind R:, whose root a case installs into.
void ClearMappedDrive() {
  if (!RemoveTree(kMappedDriveFolder)) Fail("cannot empty %s", kMappedDriveFolder);
  MakeFolder(kMappedDriveFolder);
}

std::string WindowsFolder() {
  char folder[MAX_PATH];
  UINT length = GetWindowsDirectoryA(folder, MAX_PATH);
  return std::string(folder, length);
}

// An installation as an earlier version, another tool or a user left it:
// the entry's InstallLocation and a workpath file in the folder it names.
// Repair takes the folder as written, whatever a typed folder must keep
// today; it refuses only a folder that is gone or one the payload's paths
// do not fit, and then says what to do, before anything is made.
void RegisteredFoldersRepaired() {
  std::string root = ScratchFolder("vantorel-e2e-registered");
  std::string longest = "C:\\" + std::string(RepairFolderLimit() - 3, 'l');
  std::string tooLong = "C:\\" + std::string(RepairFolderLimit() - 2, 'm');
  std::string share = kMappedShare;
  const struct {
    const char* what;
    DWORD type;
    std::string location;  // as the entry holds it
    std::string folder;    // where the installation lies; empty: nowhere
    const char* workpath;
    std::string shownInstall, shownWork;  // the folder page's edits
    std::string refusal;                  // empty: repaired
  } kCases[] = {
      {"a drive root, as the earlier version wrote it", REG_SZ, "R:", "R:", ".", "R:\\", "R:\\", ""},
      {"a drive root with its backslash", REG_SZ, "R:\\", "R:", ".\\Data", "R:\\", "R:\\Data", ""},
      {"a network folder", REG_SZ, share + "\\Old\\Vantorel", share + "\\Old\\Vantorel", ".",
       share + "\\Old\\Vantorel", share + "\\Old\\Vantorel", ""},
      {"a folder below the Windows folder", REG_SZ, WindowsFolder() + "\\Vantorel-e2e",
       WindowsFolder() + "\\Vantorel-e2e", ".\\Data", WindowsFolder() + "\\Vantorel-e2e",
       WindowsFolder() + "\\Vantorel-e2e\\Data", ""},
      {"REG_EXPAND_SZ, read expanded", REG_EXPAND_SZ, "%VANTOREL_E2E_ROOT%\\Expanded", root + "\\Expanded", ".\\Data",
       root + "\\Expanded", root + "\\Expanded\\Data", ""},
      {"as long as the payload allows", REG_SZ, longest, longest, ".", longest, longest, ""},
      {"one longer than the payload allows", REG_SZ, tooLong, tooLong, ".", tooLong, tooLong,
       TooLongText("Папка установки", tooLong, RepairFolderLimit()) + "\n" + kRemoveThenInstall},
      // Refused on the mode page, before the folder page opens.
      {"a folder that is gone", REG_SZ, root + "\\Gone", "", ".", "", "",
       "Папка установки не найдена:\n" + root +
           "\\Gone\nВосстановить программу нельзя: выберите «Удалить», затем «Установить»."},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    ClearMappedDrive();
    std::string workDir = c.folder + (std::string(c.workpath) == "." ? "" : "\\Data");
    std::string planted = c.folder.empty() ? c.location : c.folder;
    DeferRemoveInstallation(Behind(planted), Behind(planted));
    Step("plant the installation's entry and workpath file");
    if (!c.folder.empty()) {
      MakeFolder(Behind(c.folder));
      WriteWholeFile(c.folder + "\\workpath", c.workpath);
    }
    RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", c.location, kView64, c.type);
    std::vector<std::string> environment = {"VANTOREL_E2E_ROOT=" + root};
    if (!c.refusal.empty()) {
      ExpectRepairRefused(environment, c.shownInstall, c.refusal);
      Step("check that nothing was made");
      for (const std::string& file : PayloadFiles(PayloadAppFolder()))
        if (FileExists(c.location + "\\" + file)) Fail("the refused Repair wrote %s", file.c_str());
      if (c.folder.empty() && FolderExists(c.location)) Fail("the refused Repair made %s", c.location.c_str());
    } else {
      RepairThroughPages(environment, c.shownInstall, c.shownWork);
      ExpectPayloadInstalled(Behind(c.folder), Behind(workDir));
      ExpectWorkpath(c.folder, c.workpath);
    }
    // The next case starts from a machine without an installation.
    RemoveRegistrationAndShortcuts();
  }
}

}  // namespace

std::vector<Scenario> MappedScenarios() {
  return {
      {"mapped.network_folder_installed_repaired_removed", NetworkFolderInstalledRepairedRemoved},
      {"mapped.registered_folders_repaired_as_they_are", RegisteredFoldersRepaired},
  };
}
