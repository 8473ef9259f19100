// Remove through the installer with the payload's real Uninstall.exe, and
// the two other ways the payload's Vantorel.exe gets started: by the Run
// action from the temporary folder, and by the shell through the .qvp
// association of an installation.
//
// The installer starts Uninstall.exe without arguments, so the uninstaller
// asks its question and shows its final message like it does for a user;
// the scenarios answer both boxes (tests/e2e/uninstallation.h). What an
// installation wrote is taken from the build's list of installed files,
// the same list that Uninstall.exe embeds.
#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/e2e/uninstallation.h"
#include "tests/support/dialogs.h"
#include "e2e_progress_paths.h"

namespace {

// Everything an installation writes beneath HKEY_CLASSES_ROOT lies in these.
const char* const kFileTypeRoots[] = {".qvp", "qvl", "Applications\\Vantorel.exe"};
const char kRunFolderSuffix[] = "\\Orvelstane\\Vantorel_Temp";

const DWORD kWorkMs = 60000;  // an installation run or an uninstallation
const REGSAM kBothViews[] = {kView64, kView32};

// ---------------------------------------------------------------- the application's report

std::string ReportValue(const std::map<std::string, std::string>& report, const char* key) {
  auto it = report.find(key);
  return it == report.end() ? std::string("<no line>") : it->second;
}

// The report, once the Vantorel.exe that wrote it has ended by itself
// (VANTOREL_APP_EXIT), so that nothing of it still holds the folders.
std::map<std::string, std::string> ApplicationReportAfterItsEnd(const std::string& reportPath) {
  std::map<std::string, std::string> report = WaitApplicationReport(reportPath);
  if (!WaitNoProcessMatching(IsApplication, kWaitMs)) Fail("Vantorel.exe still runs after its report");
  return report;
}

void ExpectReportValue(const std::map<std::string, std::string>& report, const char* key, const std::string& expected) {
  std::string seen = ReportValue(report, key);
  if (seen != expected) Fail("the application reports %s=\"%s\", expected \"%s\"", key, seen.c_str(), expected.c_str());
}

// The two host lines of the work data that the build packed.
void ExpectServiceInfoHosts(const std::map<std::string, std::string>& report) {
  std::string staged = ReadWholeFile(PayloadWorkFolder() + "\\workdir\\serviceinfo");
  size_t firstEnd = staged.find("\r\n");
  size_t secondEnd = firstEnd == std::string::npos ? std::string::npos : staged.find("\r\n", firstEnd + 2);
  if (secondEnd == std::string::npos) Fail("the staged serviceinfo has not two CR LF lines: \"%s\"", staged.c_str());
  ExpectReportValue(report, "host_line_1", staged.substr(0, firstEnd));
  ExpectReportValue(report, "host_line_2", staged.substr(firstEnd + 2, secondEnd - firstEnd - 2));
}

// ---------------------------------------------------------------- an installation

struct Installation {
  std::string installDir;
  std::string workDir;  // the install folder itself before Vista
  std::string desktopLink;
  std::string programsLink;
  std::string programsFolder;  // the maker's programs-menu folder; empty before Vista
  // The outermost folders that the run created (none of them existed
  // before); a full removal must leave nothing of them.
  std::vector<std::string> createdFolders;

  std::string InstallPath(const std::string& relative) const { return installDir + "\\" + relative; }
  std::string FilePath(const ListedFile& file) const {
    return (file.inWorkFolder ? workDir : installDir) + "\\" + file.relativePath;
  }
};

void ExpectNoRegistration(const char* when) {
  for (REGSAM view : kBothViews) {
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("HKLM\\%s exists in the %s %s", kUninstallKey, ViewName(view), when);
    for (const char* key : kFileTypeRoots)
      if (RegKeyExists(HKEY_CLASSES_ROOT, key, view)) Fail("HKCR\\%s exists in the %s %s", key, ViewName(view), when);
  }
}

void ExpectInstalled(const Installation& installation, const char* when) {
  for (const ListedFile& file : InstalledFiles())
    if (!FileExists(installation.FilePath(file))) Fail("%s is missing %s", installation.FilePath(file).c_str(), when);
  if (!FileExists(installation.InstallPath("workpath"))) Fail("no \"workpath\" file %s", when);
  for (const std::string& link : {installation.desktopLink, installation.programsLink})
    if (!FileExists(link)) Fail("the shortcut %s is missing %s", link.c_str(), when);
  if (!installation.programsFolder.empty() && !FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is missing %s", installation.programsFolder.c_str(), when);
  std::string location;
  if (!RegReadText(HKEY_LOCAL_MACHINE, kUninstallKey, "InstallLocation", &location, kView64) ||
      location != installation.installDir)
    Fail("the uninstall entry does not name %s %s", installation.installDir.c_str(), when);
  for (const char* key : kFileTypeRoots)
    if (!RegKeyExists(HKEY_CLASSES_ROOT, key, kView64)) Fail("HKCR\\%s is missing %s", key, when);
}

// Install with the folders and shortcuts that the folder page offers, the
// application not started. Whatever of it is left is taken away when the
// scenario ends.
Installation InstallWithDefaults() {
  RequireNoInstallation();
  if (!ProcessesMatching(IsUninstaller).empty()) Fail("an uninstaller runs before the scenario");
  InstalledFiles();  // a broken list fails before anything is installed
  Installation installation;
  installation.installDir = DefaultInstallDir();
  installation.workDir = DefaultWorkDir();
  installation.desktopLink = DesktopShortcutPath();
  installation.programsLink = ProgramsShortcutPath();
  if (IsVistaOrLaterSystem()) installation.programsFolder = ParentOf(installation.programsLink);
  for (const std::string& folder : {installation.installDir, installation.workDir, installation.programsFolder}) {
    if (folder.empty()) continue;
    std::string missing = FirstMissingFolder(folder);
    if (missing.empty()) Fail("%s exists before the installation; the prefix is not clean", folder.c_str());
    if (std::find(installation.createdFolders.begin(), installation.createdFolders.end(), missing) ==
        installation.createdFolders.end())
      installation.createdFolders.push_back(missing);
  }
  DeferRemoveInstallation(installation.installDir, installation.workDir);
  // Runs before that: an uninstaller that a failed scenario left running
  // holds its files.
  Defer([] { EndProcessesMatching(IsUninstaller); });

  InstallThroughPages({"", "", true, true, false}, {});
  Step("the installation is complete");
  ExpectInstalled(installation, "after the installation");
  return installation;
}

// ---------------------------------------------------------------- Remove

void ExpectNoListedFile(const Installation& installation) {
  for (const ListedFile& file : InstalledFiles())
    if (FileExists(installation.FilePath(file))) Fail("%s is left", installation.FilePath(file).c_str());
  if (FileExists(installation.InstallPath("workpath"))) Fail("the \"workpath\" file is left");
}

void ExpectIntegrationGone(const Installation& installation) {
  for (const std::string& link : {installation.desktopLink, installation.programsLink})
    if (FileExists(link)) Fail("the shortcut %s is left", link.c_str());
  if (!installation.programsFolder.empty() && FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is left", installation.programsFolder.c_str());
  ExpectNoRegistration("after the removal");
}

void RemoveEverything() {
  Installation installation = InstallWithDefaults();
  Uninstallation run;
  HWND question = ChooseRemove(installation.installDir, &run);
  std::string text = AnswerYes(question, &run);
  if (text != kUninstallDone) Fail("the final message reads \"%s\", expected \"%s\"", text.c_str(), kUninstallDone);

  Step("nothing of the installation is left");
  ExpectNoListedFile(installation);
  ExpectIntegrationGone(installation);
  for (const std::string& folder : installation.createdFolders) {
    if (FolderExists(folder)) Fail("the folder %s, which the installation created, is left", folder.c_str());
    // What was there before the installation stays.
    if (!FolderExists(ParentOf(folder))) Fail("the folder %s, which was there before, is gone", ParentOf(folder).c_str());
  }
}

// A user's file beside the program and one in a folder of the work data:
// they and the folders that hold them stay, every other folder of the
// installation goes.
void RemoveKeepsUsersFiles() {
  Installation installation = InstallWithDefaults();
  const ListedFile* workFile = nullptr;
  for (const ListedFile& file : InstalledFiles())
    if (file.inWorkFolder && file.relativePath.find('\\') != std::string::npos) workFile = &file;
  if (!workFile) Fail("the list has no work data in a sub-folder of the work folder");
  std::string workSubFolder = ParentOf(installation.FilePath(*workFile));

  Step("leave a user's file in %s and one in %s", installation.installDir.c_str(), workSubFolder.c_str());
  static const struct {
    const char* name;
    const char* content;
  } kUsersFiles[] = {{"my notes.txt", "notes of the user\r\n"}, {"my settings.ini", "[user]\r\n"}};
  const std::string usersFiles[] = {installation.installDir + "\\" + kUsersFiles[0].name,
                                    workSubFolder + "\\" + kUsersFiles[1].name};
  for (int i = 0; i < 2; ++i) WriteWholeFile(usersFiles[i], kUsersFiles[i].content);

  Uninstallation run;
  HWND question = ChooseRemove(installation.installDir, &run);
  std::string text = AnswerYes(question, &run);
  // Before Vista the work folder is the install folder, listed once.
  std::string expectedText = std::string(kUninstallDone) + "\r\n\r\n" + kUninstallFoldersKept + "\r\n" + installation.installDir;
  if (!SamePath(installation.workDir, installation.installDir)) expectedText += "\r\n" + installation.workDir;
  if (text != expectedText) Fail("the final message reads \"%s\", expected \"%s\"", text.c_str(), expectedText.c_str());

  Step("the user's files stay with their folders");
  for (int i = 0; i < 2; ++i)
    if (!FileExists(usersFiles[i]) || ReadWholeFile(usersFiles[i]) != kUsersFiles[i].content)
      Fail("the user's file %s is gone or changed", usersFiles[i].c_str());

  Step("everything else goes");
  ExpectNoListedFile(installation);
  ExpectIntegrationGone(installation);
  // Every folder that the payload's files lie in, apart from those that hold
  // a user's file, is gone.
  std::set<std::string> kept = {installation.installDir, installation.workDir, workSubFolder};
  for (const ListedFile& file : InstalledFiles()) {
    for (std::string folder = ParentOf(installation.FilePath(file)); !kept.count(folder); folder = ParentOf(folder)) {
      if (FolderExists(folder)) Fail("the folder %s is left, and no user's file is in it", folder.c_str());
    }
  }
  for (const std::string& folder : kept)
    if (!FolderExists(folder)) Fail("the folder %s, which holds a user's file, is gone", folder.c_str());
}

void RemoveAnsweredNo() {
  Installation installation = InstallWithDefaults();
  size_t copiesBefore = WorkerCopies().size();
  Uninstallation run;
  HWND question = ChooseRemove(installation.installDir, &run);
  Step("answer No");
  PressMessageBoxButton(question, IDNO);
  DWORD code = run.starter->WaitExit(kWaitMs);
  if (code != 4) Fail("the uninstaller ended with exit code %lu after No, expected 4 (declined)", code);
  if (!FileExists(run.reportPath)) Fail("the uninstaller wrote no report after No");
  std::string report = ReadWholeFile(run.reportPath);
  if (report != "exit=4\r\nУдаление отменено.\r\n") Fail("the uninstaller's report after No reads \"%s\"", report.c_str());

  Step("nothing changed");
  if (AnyForeignMessageBox(kUninstallCaption)) Fail("a message of the uninstaller is shown after No");
  if (!ProcessesMatching(IsUninstaller).empty()) Fail("an uninstaller still runs after No");
  if (WorkerCopies().size() != copiesBefore) Fail("a worker copy was made in the temporary folder after No");
  ExpectInstalled(installation, "after No");
  if (!installation.programsFolder.empty() && !FolderExists(installation.programsFolder))
    Fail("the programs-menu folder %s is gone after No", installation.programsFolder.c_str());
}

// ---------------------------------------------------------------- the application

void RunReportsTemporaryFolder() {
  RequireNoInstallation();
  std::string runDir = EnvironmentValue("TEMP") + kRunFolderSuffix;
  std::string created = FirstMissingFolder(runDir);
  if (created.empty()) Fail("%s exists before the scenario; the prefix is not clean", runDir.c_str());
  Defer([created] {
    EndRunningApplications();
    for (int attempt = 0; attempt < 50 && !RemoveTree(created); ++attempt) Sleep(100);
    if (FolderExists(created)) Fail("cannot remove %s", created.c_str());
  });
  std::string reportPath = ScratchFolder("vantorel-e2e-run") + "\\report.txt";

  Process setup = StartInstaller(ApplicationReportEnvironment(reportPath));
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("mark \"Запустить\" and press \"Далее >\"");
  ChooseMode(page, IDC_MODE_RUN);
  Step("wait for the installer to end after the run");
  DWORD code = setup.WaitExit(kWorkMs);
  if (code != 0) Fail("the installer ended with exit code %lu after the run, expected 0", code);

  std::map<std::string, std::string> report = ApplicationReportAfterItsEnd(reportPath);
  Step("the application's report");
  ExpectReportValue(report, "install_dir", runDir);
  ExpectReportValue(report, "workpath", ".");
  ExpectReportValue(report, "work_dir", runDir);
  ExpectReportValue(report, "serviceinfo", runDir + "\\workdir\\serviceinfo");
  ExpectServiceInfoHosts(report);
  ExpectReportValue(report, "file", "");
  ExpectReportValue(report, "status", "complete");
  Step("the run registered nothing");
  ExpectNoRegistration("after Run");
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link)) Fail("the shortcut %s exists after Run", link.c_str());
}

// Sets a variable of the driver's own environment, which the shell's start
// hands on, and restores it when the scenario ends.
void SetDriverEnvironment(const char* name, const std::string& value) {
  std::string before = OptionalEnvironment(name);
  bool wasSet = GetEnvironmentVariableA(name, NULL, 0) > 0;
  Defer([name, before, wasSet] { SetEnvironmentVariableA(name, wasSet ? before.c_str() : NULL); });
  SetEnvironmentVariableA(name, value.c_str());
}

// The association that the installation registered opens a .qvp file with
// the installed Vantorel.exe, whether the shell is asked for the default
// verb or for "open". The file's folder has a space: the command must quote
// the file's path.
void QvpOpensWithInstalledApplication() {
  Installation installation = InstallWithDefaults();
  std::string scratch = ScratchFolder("vantorel-e2e-qvp");
  std::string documents = scratch + "\\qvp documents";
  MakeFolder(documents);
  std::string document = documents + "\\file.qvp";
  WriteWholeFile(document, "a Vantorel package\r\n");
  SetDriverEnvironment("VANTOREL_APP_EXIT", "1");

  static const struct {
    const char* what;
    const char* verb;
  } kVerbs[] = {{"the default verb", NULL}, {"the verb \"open\"", "open"}};
  for (const auto& verb : kVerbs) {
    std::string reportPath = scratch + Format("\\report-%s.txt", verb.verb ? verb.verb : "default");
    SetDriverEnvironment("VANTOREL_APP_REPORT", reportPath);
    Step("%s: ShellExecuteEx on %s", verb.what, document.c_str());
    SHELLEXECUTEINFOA execute = {};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = verb.verb;
    execute.lpFile = document.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&execute))
      Fail("ShellExecuteEx fails (error %lu, result %d)", GetLastError(), (int)(INT_PTR)execute.hInstApp);
    if (execute.hProcess) CloseHandle(execute.hProcess);

    std::map<std::string, std::string> report = ApplicationReportAfterItsEnd(reportPath);
    Step("%s: the application's report", verb.what);
    ExpectApplicationReport(report, installation.installDir, installation.workDir);
    ExpectReportValue(report, "file", document);
  }
}

// v2 of the payload over v1, by Repair and by Install over the same
// folders, then Remove: no file of either version is left (v1's license.txt,
// which v2 no longer has, nor v2's own), no file a run ended by force kept,
// and the user's files stay.
void TwoVersionsThenRemoveLeaveOnlyTheUsersFiles() {
  static const struct {
    const char* what;
    bool repair;
  } kCases[] = {{"v2 by Repair", true}, {"v2 by Install over v1", false}};
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-versions");
    std::string installDir = root + "\\Install", workDir = root + "\\Work";
    DeferRemoveInstallation(installDir, workDir);
    InstallThroughPages({installDir, workDir, false, false, false}, {});
    WriteWholeFile(installDir + "\\docs\\my notes.txt", "the user's");
    WriteWholeFile(workDir + "\\workdir\\my.dat", "the user's");
    // As a run ended by force leaves a file it replaced.
    WriteWholeFile(installDir + "\\readme.txt.vantorel-old", "kept by a run ended by force");

    Process setup = StartInstaller({}, WindowsPath(E2E_V2_INSTALLER));
    HWND folderPage = OpenFolderPage(setup, c.repair ? IDC_MODE_REPAIR : IDC_MODE_INSTALL);
    if (!c.repair) {
      SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, installDir);
      SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, workDir);
      SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, false);
      SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, false);
    }
    HWND progress = GoOnToProgress(setup, folderPage);
    WaitDone(setup, progress);
    Finish(setup, progress, false);
    for (const std::string& file : {installDir + "\\v2\\whats-new.txt", installDir + "\\license.txt"})
      if (!FileExists(file)) Fail("%s is missing after %s", file.c_str(), c.what);

    Uninstallation run;
    AnswerYes(ChooseRemove(installDir, &run), &run);
    Step("%s: what is left", c.what);
    std::vector<std::string> left = ListFilesBeneath(root);
    std::vector<std::string> expected = {"Install\\docs\\my notes.txt", "Work\\workdir\\my.dat"};
    std::sort(left.begin(), left.end());
    if (left != expected) {
      std::string names;
      for (const std::string& file : left) names += "\n  " + file;
      Fail("left beneath %s:%s", root.c_str(), names.c_str());
    }
  }
}

// Another program owned the file types before Vantorel was installed:
// Install makes them Vantorel's, and Remove puts every value back as it was,
// of its type and with a letter 1251 lacks, leaving the other program's own
// values and keys beside them.
void AnotherProgramsFileTypesComeBackAsTheyWere() {
  RequireNoInstallation();
  static const char* const kOtherKeys[] = {".qvp", ".qvp\\OpenWithProgids", "qvl\\shell\\open\\command",
                                           "qvl\\shell\\print\\command", "qvl\\DefaultIcon"};
  Defer([] {
    for (REGSAM view : kBothViews)
      for (const char* key : {".qvp", "qvl"}) DeleteKeyTree(HKEY_CLASSES_ROOT, key, view);
  });
  Step("the other program's file types");
  RegWriteText(HKEY_CLASSES_ROOT, ".qvp", "", "OtherApp.Doc", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, ".qvp", "Content Type", "text/other", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, ".qvp\\OpenWithProgids", "OtherApp.Doc", "", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, "qvl\\shell\\open\\command", "", "\"C:\\Other <U+4E2D>\\other.exe\" \"%1\"", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, "qvl\\shell\\print\\command", "", "other.exe /p \"%1\"", kView64);
  RegWriteText(HKEY_CLASSES_ROOT, "qvl\\DefaultIcon", "", "%SystemRoot%\\other.dll,1", kView64, REG_EXPAND_SZ);
  std::map<std::string, KeyValues> before;
  for (const char* key : kOtherKeys) before[key] = ReadKeyValues(HKEY_CLASSES_ROOT, key, kView64);

  std::string installDir = DefaultInstallDir();
  InstallThroughPages({"", "", false, false, false}, {});
  Step("the file types are Vantorel's after Install");
  std::string value;
  if (!RegReadText(HKEY_CLASSES_ROOT, ".qvp", "", &value, kView64) || value != "Applications\\Vantorel.exe")
    Fail("HKCR\\.qvp reads \"%s\" after Install", value.c_str());

  Uninstallation run;
  AnswerYes(ChooseRemove(installDir, &run), &run);
  Step("the file types as they were before Install");
  for (const char* key : kOtherKeys) {
    if (!RegKeyExists(HKEY_CLASSES_ROOT, key, kView64)) Fail("HKCR\\%s is gone", key);
    if (ReadKeyValues(HKEY_CLASSES_ROOT, key, kView64) != before[key]) Fail("HKCR\\%s is not as it was", key);
  }
  for (const char* key : {".qvp\\OpenWithList", "Applications\\Vantorel.exe"})
    if (RegKeyExists(HKEY_CLASSES_ROOT, key, kView64)) Fail("HKCR\\%s is left", key);
}

}  // namespace

std::vector<Scenario> RemoveScenarios() {
  return {
      {"remove.yes_removes_what_the_installation_made", RemoveEverything},
      {"remove.yes_keeps_users_files_and_their_folders", RemoveKeepsUsersFiles},
      {"remove.no_changes_nothing", RemoveAnsweredNo},
      {"remove.run_application_reports_temporary_folder", RunReportsTemporaryFolder},
      {"remove.qvp_opens_with_installed_application", QvpOpensWithInstalledApplication},
      {"remove.another_programs_file_types_come_back_as_they_were", AnotherProgramsFileTypesComeBackAsTheyWere},
      {"remove.two_versions_then_remove_leave_only_the_users_files", TwoVersionsThenRemoveLeaveOnlyTheUsersFiles},
  };
}
