// Repair through the folder settings page (IDD_FOLDER_PAGE): the folders of the
// registered installation, read from its uninstall entry and its "workpath"
// file, get the payload again; shortcuts and registry stay as they are.
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"

namespace {

// The folder page of a Repair: the install folder fixed, nothing ticked.
void ExpectRepairFolderPage(HWND folderPage, const std::string& installDir, const std::string& workDir) {
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, workDir.c_str());
  ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_EDIT, false);
  ExpectEnabled(folderPage, IDC_FOLDER_INSTALL_BROWSE, false);
  ExpectEnabled(folderPage, IDC_FOLDER_WORK_EDIT, true);
  ExpectEnabled(folderPage, IDC_FOLDER_WORK_BROWSE, true);
  ExpectChecked(folderPage, IDC_FOLDER_DESKTOP_LINK, false);
  ExpectChecked(folderPage, IDC_FOLDER_PROGRAMS_LINK, false);
}

void RepairThrough(Process& setup, HWND folderPage) {
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, false);
}

// Damage that a Repair must undo: a program file gone, one changed (and
// longer than it was), the work data gone.
void DamageInstallation(const std::string& installDir, const std::string& workDir) {
  Step("damage the installation");
  std::vector<std::string> files = PayloadFiles(PayloadAppFolder());
  if (files.size() < 2) Fail("the payload has fewer than two program files");
  if (!DeleteFileIfAny(installDir + "\\" + files[0])) Fail("cannot delete %s", files[0].c_str());
  WriteWholeFile(installDir + "\\" + files[1], "changed by the scenario" + std::string(4096, '#'));
  for (const std::string& file : PayloadFiles(PayloadWorkFolder()))
    if (!DeleteFileIfAny(workDir + "\\" + file)) Fail("cannot delete %s", file.c_str());
}

void RepairRestoresFilesOnly() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-repair");
  std::string installDir = root + "\\Repair App", workDir = root + "\\Repair Work";
  DeferRemoveInstallation(installDir, workDir);
  Step("Install with both shortcuts");
  InstallThroughPages({installDir, workDir, true, true, false}, {});

  DamageInstallation(installDir, workDir);
  Step("change the registration: a value changed, a shortcut gone");
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "DisplayVersion", "0.9", kView64);
  if (!DeleteFileIfAny(DesktopShortcutPath())) Fail("cannot delete the desktop shortcut");
  std::map<std::string, KeyValues> registration = SnapshotRegistration();
  std::string programsLink = ReadWholeFile(ProgramsShortcutPath());

  std::string report = root + "\\report.txt";
  Process setup = StartInstaller(ApplicationReportEnvironment(report));
  Step("the mode page offers Repair");
  ExpectEnabled(WaitPage(setup, kModePage), IDC_MODE_REPAIR, true);
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
  Step("the folder page of the Repair");
  ExpectRepairFolderPage(folderPage, installDir, workDir);
  RepairThrough(setup, folderPage);
  ExpectApplicationNotStarted(report);

  ExpectPayloadInstalled(installDir, workDir);
  Step("the registration and shortcuts as they were before the Repair");
  ExpectWorkpath(installDir, workDir);
  if (SnapshotRegistration() != registration) Fail("the Repair changed the uninstall entry or a file-type key");
  if (FileExists(DesktopShortcutPath())) Fail("the Repair made the desktop shortcut again");
  if (!FileExists(ProgramsShortcutPath()) || ReadWholeFile(ProgramsShortcutPath()) != programsLink)
    Fail("the Repair changed the programs-menu shortcut");
}

// An Install visit that goes back leaves other folders in the installer's
// state; the Repair chosen next must still act on the registered
// installation and its workpath.
void RepairAfterBackFromInstall() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-repair-back");
  std::string installDir = root + "\\Registered App", workDir = installDir + "\\Data";
  DeferRemoveInstallation(installDir, workDir);
  Step("Install with the work folder inside the install folder");
  InstallThroughPages({installDir, workDir, false, false, false}, {});
  DamageInstallation(installDir, workDir);

  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  Step("the Install visit: the installation's folders, then other texts typed in");
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir.c_str());
  std::string decoy = root + "\\Decoy";
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, decoy);
  SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, decoy);
  Step("press \"< Назад\"");
  Click(folderPage, IDC_FOLDER_BACK);
  WaitHidden(folderPage, "the Install visit's folder page");
  folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
  Step("the folder page of the Repair");
  ExpectRepairFolderPage(folderPage, installDir, workDir);
  RepairThrough(setup, folderPage);

  ExpectPayloadInstalled(installDir, workDir);
  ExpectWorkpath(installDir, ".\\Data");
  for (const std::string& folder : {decoy, DefaultInstallDir(), DefaultWorkDir()})
    if (FolderExists(folder)) Fail("the Repair made %s", folder.c_str());
}

// What the page makes of the workpath file of a registered installation.
void RepairReadsWorkpath() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-workpath");
  std::string installDir = root + "\\Planted App";
  MakeFolder(installDir);
  Defer([] {
    for (REGSAM view : {kView64, kView32})
      if (!DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("cannot delete the planted uninstall entry");
  });
  RegWriteText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", installDir, kView64);
  // The uninstaller the entry starts: without workpath, it alone shows the
  // folder to hold an installation of ours, which Repair requires.
  WriteWholeFile(installDir + "\\Uninstall.exe", "MZ");
  std::string overlong = "C:\\" + std::string(297, 'w');
  // Without the file the work folder follows the default rule; before
  // Vista that is a copy of the install folder.
  std::string noFile = IsVistaOrLaterSystem() ? DefaultWorkDir() : installDir;
  const struct {
    const char* what;
    bool file;
    std::string text, workDir;
  } kCases[] = {
      {"a dot", true, ".", installDir},
      {"a dot and \\Data", true, ".\\Data", installDir + "\\Data"},
      {"a dot and a name's continuation", true, ".2", installDir + "2"},
      {"a full path", true, "D:\\Elsewhere\\Work", "D:\\Elsewhere\\Work"},
      {"300 characters, of which 259 are read", true, overlong, overlong.substr(0, 259)},
      {"no workpath file", false, "", noFile},
  };
  for (const auto& c : kCases) {
    SetCase(c.what);
    Step("%s: plant the workpath file", c.what);
    std::string workpath = installDir + "\\workpath";
    if (c.file)
      WriteWholeFile(workpath, c.text);
    else if (!DeleteFileIfAny(workpath))
      Fail("cannot delete %s", workpath.c_str());
    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
    Step("%s: the folder page", c.what);
    ExpectRepairFolderPage(folderPage, installDir, c.workDir);
    Click(folderPage, IDC_FOLDER_CANCEL);
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  }
}

}  // namespace

std::vector<Scenario> RepairScenarios() {
  return {
      {"folders.repair_restores_files_only", RepairRestoresFilesOnly},
      {"folders.repair_after_back_from_install", RepairAfterBackFromInstall},
      {"folders.repair_reads_workpath", RepairReadsWorkpath},
  };
}
