// The installer's Russian texts and its Cyrillic names under any ANSI code
// page: run in prefixes whose code page is 1252, as on an English, German or
// French Windows, and in one whose code page is 1251 (cmake/WineTests.cmake).
// Where the installer handed its 1251 texts to the ...A functions of the
// system, they were read in the system's code page: every page showed
// "?????" (even its caption, so that nothing found the window), the
// payload's Cyrillic names were written as other letters, and the uninstall
// entry held other texts. The driver reads everything back through the wide
// functions (tests/support/wide_text.h), so what it sees is what a user and
// every other program see.
#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "e2e_progress_paths.h"
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/e2e/uninstallation.h"

namespace {

const char kRunSuffix[] = "\\Orvelstane\\Vantorel_Temp";
const char kCyrillicRoot[] = "C:\\Программы";
// The payload's file under a Cyrillic name (demo/files/app/docs/ru).
const char kRussianGuide[] = "docs\\ru\\Руководство.txt";

// ---------------------------------------------------------------- what a page shows

struct ShownText {
  int id;            // IDC_STATIC: one of the page's unnamed texts
  std::string text;  // code page 1251, exactly as shown
};

// The page's caption and each text of the table, read back from the window
// as it shows them.
void ExpectShownTexts(HWND page, const char* pageName, const std::vector<ShownText>& texts) {
  Step("the texts of the %s", pageName);
  std::string caption = WindowText(page);
  if (caption != kPageCaption) Fail("the %s's caption reads \"%s\", expected \"%s\"", pageName, caption.c_str(), kPageCaption);
  std::vector<std::string> unnamed;
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetDlgCtrlID(child) == IDC_STATIC) unnamed.push_back(WindowText(child));
  for (const ShownText& shown : texts) {
    if (shown.id != IDC_STATIC) {
      ExpectText(page, shown.id, shown.text.c_str());
      continue;
    }
    bool found = false;
    for (const std::string& text : unnamed) found = found || text == shown.text;
    if (!found) {
      std::string seen;
      for (const std::string& text : unnamed) seen += " \"" + text + "\"";
      Fail("the %s shows no text \"%s\"; its unnamed texts:%s", pageName, shown.text.c_str(), seen.c_str());
    }
  }
}

const std::vector<ShownText> kModePageTexts = {
    {IDC_MODE_NEXT, "Далее >"},
    {IDC_MODE_CANCEL, "Отмена"},
    {IDC_MODE_INSTALL, "Установить"},
    {IDC_MODE_RUN, "Запустить"},
    {IDC_MODE_REPAIR, "Восстановить"},
    {IDC_MODE_REMOVE, "Удалить"},
    {IDC_MODE_WELCOME, "Вас приветствует установщик программы Vantorel"},
    {IDC_STATIC, "Загрузка, установка и обновление продуктов компании Orvelstane, слежение за версиями"},
    {IDC_STATIC, "Программа 'Дравенлин' будет установлена на этот компьютер"},
    {IDC_STATIC, "'Дравенлин' будет запущен без установки"},
    {IDC_STATIC, "'Дравенлин' будет переустановлен на этом компьютере"},
    {IDC_STATIC, "'Дравенлин' будет удален с этого компьютера"},
    {IDC_STATIC, "Выберите, если хотите работать с программой позднее"},
};

std::vector<ShownText> FolderPageTexts(const std::string& installDir, const std::string& workDir) {
  return {
      {IDC_FOLDER_NEXT, "Далее >"},
      {IDC_FOLDER_CANCEL, "Отмена"},
      {IDC_FOLDER_BACK, "< Назад"},
      {IDC_FOLDER_HEADING, "Настройка устанавливаемого программного обеспечения"},
      {IDC_FOLDER_INSTALL_LABEL, "Папка для установки"},
      {IDC_FOLDER_WORK_LABEL, "Рабочая папка"},
      {IDC_FOLDER_DESKTOP_LINK, "Создать ярлык на рабочем столе"},
      {IDC_FOLDER_PROGRAMS_LINK, "Создать ярлык в панели быстрого запуска"},
      {IDC_FOLDER_INSTALL_EDIT, installDir},
      {IDC_FOLDER_WORK_EDIT, workDir},
  };
}

// At the end of a run: the label shows the last file written, the work
// data's serviceinfo.
std::vector<ShownText> FinishedProgressPageTexts(const std::string& workDir) {
  return {
      {IDC_PROGRESS_BUTTON, "Готово"},
      {IDC_PROGRESS_HEADING, "Состояние установки"},
      {IDC_PROGRESS_FILES_LABEL, "Установочные файлы:"},
      {IDC_PROGRESS_START_APP, "Запустить 'Дравенлин' после установки"},
      {IDC_PROGRESS_FILE_PATH, workDir + "\\workdir\\serviceinfo"},
  };
}

// The pages and a refusal, read back: the mode page, the folder page with
// its defaults, and the refusal of a typed folder beneath a file, whose
// message names that file's Cyrillic path.
void PagesAndRefusalReadInRussian() {
  RequireNoInstallation();
  std::string root = ScratchFolder("vantorel-e2e-codepage-pages") + "\\Папка с документами";
  MakeFolder(root);
  std::string blocker = root + "\\Документ";
  WriteWholeFile(blocker, "a file where a folder would go");

  Process setup = StartInstaller();
  Step("wait for the mode page by its caption");
  ExpectShownTexts(WaitPage(setup, kModePage), "mode page", kModePageTexts);
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  ExpectShownTexts(folderPage, "folder page", FolderPageTexts(DefaultInstallDir(), DefaultWorkDir()));

  Step("type a folder beneath the file %s", blocker.c_str());
  std::string typed = blocker + "\\Программа";
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, typed);
  SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, root + "\\Данные");
  Click(folderPage, IDC_FOLDER_NEXT);
  ExpectRefused(setup, folderPage,
                "Папка установки:\nПапку нельзя создать: на её месте или на пути к ней находится файл\n" + blocker);
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, typed.c_str());
  if (FolderExists(root + "\\Данные")) Fail("the work folder was made after the refusal");
  Click(folderPage, IDC_FOLDER_CANCEL);
  if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
}

// ---------------------------------------------------------------- Install, Repair, Remove

struct Folders {
  const char* what;
  std::string installText, workText;  // typed; empty: the page's defaults stay
  std::string installDir, workDir;    // where the installation must be
};

// Install through the pages with both shortcuts, the application started at
// the end; the finished progress page read back.
void InstallAndStart(const Folders& folders, const std::string& reportPath) {
  Process setup = StartInstaller(ApplicationReportEnvironment(reportPath));
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_INSTALL);
  Step("%s: fill in the folder page", folders.what);
  if (!folders.installText.empty()) SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, folders.installText);
  if (!folders.workText.empty()) SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, folders.workText);
  SetCheck(folderPage, IDC_FOLDER_DESKTOP_LINK, true);
  SetCheck(folderPage, IDC_FOLDER_PROGRAMS_LINK, true);
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  ExpectShownTexts(progressPage, "progress page", FinishedProgressPageTexts(folders.workDir));
  Finish(setup, progressPage, true);
}

// Everything of the installation as it must be, read back through the
// system: the files under their names, byte for byte, the workpath file,
// the uninstall entry's texts, the shortcuts, and the application, which
// finds its folders itself.
void ExpectInstallation(const Folders& folders, const std::string& date, const std::string& reportPath) {
  ExpectApplicationReport(WaitApplicationReport(reportPath), folders.installDir, folders.workDir);
  ExpectPayloadInstalled(folders.installDir, folders.workDir);
  if (!FileExists(folders.installDir + "\\" + kRussianGuide))
    Fail("%s\\%s is missing", folders.installDir.c_str(), kRussianGuide);
  ExpectWorkpath(folders.installDir, folders.workDir == folders.installDir ? "." : folders.workDir);
  ExpectRegistration({folders.installDir, true, true}, date);
  ExpectShortcut(DesktopShortcutPath(), folders.installDir);
  ExpectShortcut(ProgramsShortcutPath(), folders.installDir);
}

// Repair after the Cyrillic-named file is gone and another changed: the
// folder page shows the folders of the installation, and the files are
// whole again.
void RepairAndCheck(const Folders& folders) {
  Step("%s: damage the installation", folders.what);
  if (!DeleteFileIfAny(folders.installDir + "\\" + kRussianGuide)) Fail("cannot delete %s", kRussianGuide);
  WriteWholeFile(folders.installDir + "\\readme.txt", "changed by the scenario" + std::string(4096, '#'));
  Process setup = StartInstaller();
  HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
  Step("%s: the folder page of the Repair", folders.what);
  ExpectText(folderPage, IDC_FOLDER_INSTALL_EDIT, folders.installDir.c_str());
  ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, folders.workDir.c_str());
  HWND progressPage = GoOnToProgress(setup, folderPage);
  WaitDone(setup, progressPage);
  Finish(setup, progressPage, false);
  ExpectPayloadInstalled(folders.installDir, folders.workDir);
}

// Remove through the installation's Uninstall.exe: every file it lists,
// the workpath file, the shortcuts, the registration and each folder that
// the installation made are gone.
void RemoveAndCheck(const Folders& folders, const std::vector<std::string>& createdFolders) {
  Uninstallation run;
  HWND question = ChooseRemove(folders.installDir, &run);
  std::string text = AnswerYes(question, &run);
  if (text != kUninstallDone) Fail("the final message reads \"%s\", expected \"%s\"", text.c_str(), kUninstallDone);
  Step("%s: nothing of the installation is left", folders.what);
  for (const ListedFile& file : InstalledFiles()) {
    std::string path = (file.inWorkFolder ? folders.workDir : folders.installDir) + "\\" + file.relativePath;
    if (FileExists(path)) Fail("%s is left", path.c_str());
  }
  if (FileExists(folders.installDir + "\\workpath")) Fail("the workpath file is left");
  for (const std::string& link : {DesktopShortcutPath(), ProgramsShortcutPath()})
    if (FileExists(link)) Fail("the shortcut %s is left", link.c_str());
  for (REGSAM view : {kView64, kView32})
    if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view))
      Fail("the uninstall entry is left in the %s", ViewName(view));
  for (const char* key : kFileTypeKeys)
    if (RegKeyExists(HKEY_CLASSES_ROOT, key, kView64)) Fail("HKCR\\%s is left", key);
  for (const std::string& folder : createdFolders)
    if (FolderExists(folder)) Fail("the folder %s, which the installation made, is left", folder.c_str());
}

// The whole life of an installation into the default folders and into
// typed Cyrillic ones.
void InstallRepairRemove() {
  RequireNoInstallation();
  InstalledFiles();  // a broken list fails before anything is installed
  std::string cyrillic = std::string(kCyrillicRoot) + kFolderSuffix;
  const Folders kCases[] = {
      {"the default folders", "", "", DefaultInstallDir(), DefaultWorkDir()},
      {"typed Cyrillic folders", cyrillic, std::string(kCyrillicRoot) + "\\Orvelstane\\Рабочие данные", cyrillic,
       std::string(kCyrillicRoot) + "\\Orvelstane\\Рабочие данные"},
  };
  std::string reports = ScratchFolder("vantorel-e2e-codepage");
  for (const Folders& folders : kCases) {
    SetCase(folders.what);
    // The folders and their maker's folder ("Orvelstane") that the
    // installation makes; the uninstaller takes them away again, and leaves
    // what lies above them.
    std::vector<std::string> created;
    for (const std::string& folder : {folders.installDir, folders.workDir}) {
      if (FolderExists(folder)) Fail("%s exists before the installation; the prefix is not clean", folder.c_str());
      created.push_back(folder);
      if (!FolderExists(ParentOf(folder))) created.push_back(ParentOf(folder));
    }
    if (IsVistaOrLaterSystem()) created.push_back(ShellFolder(CSIDL_COMMON_PROGRAMS) + "\\Orvelstane");
    DeferRemoveInstallation(folders.installDir, folders.workDir);
    Defer([] { EndProcessesMatching(IsUninstaller); });

    std::string report = reports + "\\" + Format("report-%u.txt", (unsigned)(&folders - kCases));
    std::string date = InstallDateNow();
    InstallAndStart(folders, report);
    ExpectInstallation(folders, date, report);
    EndRunningApplications();
    RepairAndCheck(folders);
    RemoveAndCheck(folders, created);
  }
}

// ---------------------------------------------------------------- Run

// Run without installing: the files beneath the temporary folder, the
// application started from there. Once with the shipped payload and the
// prefix's temporary folder, once with a payload whose folders have
// Cyrillic names, the temporary folder a Cyrillic one too.
void RunWithoutInstalling() {
  RequireNoInstallation();
  std::string scratch = ScratchFolder("vantorel-e2e-codepage-run");
  const struct {
    const char* what;
    std::string installer;  // empty: the installer under test
    std::string stagedApp, stagedWork;
    std::string temp;  // empty: the prefix's own
  } kCases[] = {
      {"the shipped payload", "", PayloadAppFolder(), PayloadWorkFolder(), ""},
      {"Cyrillic payload folders and temporary folder", WindowsPath(E2E_CYRILLIC_INSTALLER),
       WindowsPath(E2E_CYRILLIC_APP_DIR), WindowsPath(E2E_CYRILLIC_WORK_DIR), scratch + "\\Временные файлы"},
  };
  for (const auto& c : kCases) {
    SetCase(c.what);
    std::string temp = c.temp.empty() ? EnvironmentValue("TEMP") : c.temp;
    std::string runDir = temp + kRunSuffix;
    std::string created = FirstMissingFolder(runDir);
    if (created.empty()) Fail("%s exists before the scenario; the prefix is not clean", runDir.c_str());
    Defer([created] {
      for (int attempt = 0; attempt < 50 && !RemoveTree(created); ++attempt) Sleep(100);
      if (FolderExists(created)) Fail("cannot remove %s", created.c_str());
    });
    Defer([] { EndRunningApplications(); });
    if (!c.temp.empty()) MakeFolder(c.temp);
    std::string report = scratch + Format("\\report-%u.txt", (unsigned)(&c - kCases));
    std::vector<std::string> environment = ApplicationReportEnvironment(report);
    if (!c.temp.empty()) {
      environment.push_back("TEMP=" + c.temp);
      environment.push_back("TMP=" + c.temp);
    }
    Process setup = StartInstaller(environment, c.installer);
    Step("%s: mark \"Запустить\" and press \"Далее >\"", c.what);
    HWND modePage = WaitPage(setup, kModePage);
    ChooseMode(modePage, IDC_MODE_RUN);
    DWORD code = setup.WaitExit(kRunMs);
    if (code != 0) Fail("the installer ended with exit code %lu after the run", code);
    ExpectApplicationReport(WaitApplicationReport(report), runDir, runDir);
    ExpectPayloadInstalled(runDir, runDir, c.stagedApp, c.stagedWork);
    ExpectWorkpath(runDir, ".");
    for (REGSAM view : {kView64, kView32})
      if (RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey, view)) Fail("Run wrote an uninstall entry");
  }
}

// ---------------------------------------------------------------- folders 1251 cannot hold

// A folder that the system names and 1251 cannot hold (a user name in
// Chinese, say) would be written under other letters: it is refused with a
// message that names it as the system holds it, and nothing is written.
// The temporary folder for Run, and on Vista and later the all-users folder
// for the default work folder (XP takes the install folder instead).
void SystemFolderOutside1251Refused() {
  RequireNoInstallation();
  std::string scratch = ScratchFolder("vantorel-e2e-codepage-unspellable");
  // "<U+...>": characters that 1251 lacks, in the driver's texts
  // (tests/support/wide_text.h); here Chinese for "temporary" and "users".
  const std::string temp = scratch + "\\<U+4E34><U+65F6>", allUsers = scratch + "\\<U+7528><U+6237>";
  MakeFolder(temp);
  MakeFolder(allUsers);
  const struct {
    const char* what;
    std::string variable, folder;
    bool vistaOnly;
    std::string text;
  } kCases[] = {
      {"TEMP for Run", "TEMP", temp, false,
       "В имени временной папки (переменная TEMP) есть символы, которых нет в кодировке Windows (1251); "
       "запуск без установки невозможен:"},
      {"ALLUSERSPROFILE for the default work folder", "ALLUSERSPROFILE", allUsers, true,
       "В имени папки по умолчанию есть символы, которых нет в кодировке Windows (1251); укажите другую папку:"},
  };
  for (const auto& c : kCases) {
    if (c.vistaOnly && !IsVistaOrLaterSystem()) continue;
    SetCase(c.what);
    std::vector<std::string> environment = {c.variable + "=" + c.folder};
    if (c.variable == "TEMP") environment.push_back("TMP=" + c.folder);
    Process setup = StartInstaller(environment);
    HWND modePage = WaitPage(setup, kModePage);
    Step("%s: go on from the mode page", c.what);
    int mode = c.variable == "TEMP" ? IDC_MODE_RUN : IDC_MODE_INSTALL;
    Click(modePage, mode);
    WaitChecked(modePage, mode);
    Click(modePage, IDC_MODE_NEXT);
    HWND box = WaitMessageBox(setup, "Ошибка");
    Step("%s: the refusal", c.what);
    std::string expected = c.text + "\n" + c.folder, seen = MessageBoxText(box);
    if (seen != expected) Fail("the message reads\n\"%s\"\nexpected\n\"%s\"", seen.c_str(), expected.c_str());
    if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the message box has other buttons than OK");
    PressMessageBoxButton(box, IDOK);
    WaitHidden(box, "the message box");
    if (mode == IDC_MODE_RUN) {
      // Refused on the mode page, which stays.
      Settle(modePage);
      if (FindPage(setup, kProgressPage)) Fail("a progress page opened after the refusal");
      if (FindPage(setup, kModePage) != modePage) Fail("the mode page is not shown after the refusal");
    } else {
      // The folder page opens with no work folder rather than a mangled one.
      HWND folderPage = WaitPage(setup, kFolderPage);
      ExpectText(folderPage, IDC_FOLDER_WORK_EDIT, "");
    }
    Step("%s: nothing written", c.what);
    if (!NamesInFolder(c.folder).empty()) Fail("something was written into %s", c.folder.c_str());
    Close(FindPage(setup, mode == IDC_MODE_RUN ? kModePage : kFolderPage));
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
  }
}

}  // namespace

std::vector<Scenario> CodePageScenarios() {
  return {
      {"codepage.pages_and_refusal_read_in_russian", PagesAndRefusalReadInRussian},
      {"codepage.install_repair_remove", InstallRepairRemove},
      {"codepage.run_without_installing", RunWithoutInstalling},
      {"codepage.system_folder_outside_1251_refused", SystemFolderOutside1251Refused},
  };
}
