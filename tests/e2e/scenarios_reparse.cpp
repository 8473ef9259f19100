// Links planted where the elevated installer writes: the work folder (below
// %ALLUSERSPROFILE%, writable by Users) and the run folder (a fixed name
// below the user's TEMP). The links are Unix symbolic links that
// tests/support/with_unix_links.sh made in the prefix before the driver
// started; Wine 8 shows them as folders with FILE_ATTRIBUTE_REPARSE_POINT,
// as Windows shows a junction. A junction or a Windows symbolic link cannot
// be made under Wine 8, so none is tested here.
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/installation.h"
#include "tests/e2e/scenarios.h"
#include "tests/e2e/uninstallation.h"
#include "tests/support/machine.h"
#include "tests/support/unix_links.h"

namespace {

const char kRefusedText[] =
    "Путь проходит через ссылку на другую папку (точку повторной обработки), которую создал не "
    "установщик; запись через неё запрещена, ничего не записано";
const char kError[] = "Ошибка";

void RequirePlantedLinks() {
  std::string link = std::string(kLinksAllUsers) + "\\Orvelstane";
  DWORD attributes = GetFileAttributesA(link.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) Skip("no planted links: run through tests/support/with_unix_links.sh");
  if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) Fail("Wine no longer shows the Unix link %s as a reparse point", link.c_str());
}

// What the links point to stands for a system folder: nothing may land there.
void ExpectSystemFolderEmpty(const char* after) {
  std::string names;
  for (const std::string& name : NamesInFolder(kLinksSystem)) names += " " + name;
  if (!names.empty()) Fail("%s, the folder the link points to holds:%s", after, names.c_str());
}

void ExpectRefusal(HWND box, const std::string& expected) {
  std::string text = MessageBoxText(box);
  if (text != expected) Fail("the message reads \"%s\", expected \"%s\"", text.c_str(), expected.c_str());
  if (MessageBoxButtons(box) != std::vector<int>{IDOK}) Fail("the message has other buttons than OK");
}

// Run with TEMP where the link stands; the refusal comes from the run,
// before it writes anything, and the page then waits for "Закрыть".
void RunIsRefused(const char* temp, const std::string& link) {
  Process setup = StartInstaller({std::string("TEMP=") + temp, std::string("TMP=") + temp});
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  Step("mark \"Запустить\" and press \"Далее >\"");
  ChooseMode(page, IDC_MODE_RUN);
  Step("wait for the refusal");
  HWND box = WaitMessageBox(setup, kError, kRunMs);
  ExpectRefusal(box, std::string(kRefusedText) + "\n" + link);
  ExpectSystemFolderEmpty("after the refusal");
  PressMessageBoxButton(box, IDOK);
  HWND progress = WaitPage(setup, kProgressPage);
  Step("press \"Закрыть\"");
  for (DWORD start = GetTickCount(); Text(progress, IDC_PROGRESS_BUTTON) != "Закрыть";) {
    if (GetTickCount() - start > kWaitMs)
      Fail("the page's button reads \"%s\"", Text(progress, IDC_PROGRESS_BUTTON).c_str());
    Sleep(20);
  }
  Click(progress, IDC_PROGRESS_BUTTON);
  DWORD code = setup.WaitExit(kWaitMs);
  if (code != 0) Fail("the installer ended with exit code %lu", code);
  ExpectSystemFolderEmpty("after the end");
}

void RunThroughALinkedMakersFolderIsRefused() {
  RequirePlantedLinks();
  RunIsRefused(kLinksTemp, std::string(kLinksTemp) + "\\Orvelstane");
}

void RunThroughAPlantedPayloadFolderIsRefusedAndEarlierFilesStay() {
  RequirePlantedLinks();
  std::string run = std::string(kLinksTemp2) + "\\Orvelstane\\Vantorel_Temp";
  RunIsRefused(kLinksTemp2, run + "\\workdir");
  Step("check the run folder");
  if (ReadWholeFile(run + "\\old.txt") != "left by an earlier run\n") Fail("the earlier run's old.txt changed");
  std::string others;
  for (const std::string& name : NamesInFolder(run))
    if (name != "old.txt" && name != "workdir") others += " " + name;
  if (!others.empty()) Fail("the refused run wrote into %s:%s", run.c_str(), others.c_str());
}

// Install with the work folder below the all-users folder, whose
// "Orvelstane" a user made a link before the first installation: the
// folder page refuses to make the work folder.
void InstallThroughALinkedMakersFolderIsRefused() {
  RequirePlantedLinks();
  std::string programs = std::string(kLinksRoot) + "\\programs\\Vantorel";
  std::string work = std::string(kLinksAllUsers) + "\\Orvelstane\\Vantorel";
  Process setup = StartInstaller({std::string("ALLUSERSPROFILE=") + kLinksAllUsers});
  Step("wait for the mode page and press \"Далее >\" (Install)");
  HWND page = WaitPage(setup, kModePage);
  WaitChecked(page, IDC_MODE_INSTALL);
  Click(page, IDC_MODE_NEXT);
  HWND folderPage = WaitPage(setup, kFolderPage);
  Step("type the folders and press \"Далее >\"");
  SetEditText(folderPage, IDC_FOLDER_INSTALL_EDIT, programs);
  SetEditText(folderPage, IDC_FOLDER_WORK_EDIT, work);
  Click(folderPage, IDC_FOLDER_NEXT);
  HWND box = WaitMessageBox(setup, kError);
  ExpectRefusal(box, std::string(kLinksAllUsers) + "\\Orvelstane\n" + kRefusedText);
  ExpectSystemFolderEmpty("after the refusal");
  PressMessageBoxButton(box, IDOK);
  WaitHidden(box, "the refusal");
  if (FindPage(setup, kProgressPage)) Fail("the progress page opened after the refusal");
  if (FindPage(setup, kFolderPage) != folderPage) Fail("the folder page is gone: %s", DescribeWindows(setup).c_str());
  ExpectSystemFolderEmpty("after OK");
}

// A folder of an installation that a user replaced by a link since it was
// installed (the work folder, which Users may change, or one of the program
// files' folders): Repair writes nothing behind it and names it; Remove
// deletes nothing behind it and names it. The link is planted in the middle
// of the scenario by the wrapper's planter.
void RepairAndRemoveLeaveWhatLiesBehindALink() {
  static const struct {
    const char* what;
    bool workFolder;       // else the install folder's docs
    const char* usersFile;  // behind the link, named like a file of the payload
  } kCases[] = {
      {"the work folder replaced by a link", true, "workdir\\serviceinfo"},
      {"a folder of the program files replaced by a link", false, "guide.txt"},
  };
  for (const auto& c : kCases) {
    RequireNoInstallation();
    SetCase(c.what);
    std::string root = ScratchFolder("vantorel-e2e-linked");
    std::string installDir = root + "\\Install", workDir = root + "\\Work";
    DeferRemoveInstallation(installDir, workDir);
    InstallThroughPages({installDir, workDir, false, false, false}, {});
    std::string folder = c.workFolder ? workDir : installDir + "\\docs";
    std::string users = root + "\\The user's folder";
    std::string mine = users + "\\" + c.usersFile;
    MakeFolder(ParentOf(mine));
    WriteWholeFile(mine, "the user's");
    Step("%s: put a link in the place of %s", c.what, folder.c_str());
    if (!RemoveTree(folder)) Fail("cannot delete %s", folder.c_str());
    std::string problem;
    PlantResult planted = PlantUnixLink(folder, users, &problem);
    if (planted == kNoPlanter) Skip("%s", problem.c_str());
    if (planted != kPlanted) Fail("%s", problem.c_str());
    Defer([folder] {
      std::string problem;
      if (TakeAwayUnixLink(folder, &problem) != kPlanted) Fail("%s", problem.c_str());
    });

    Process setup = StartInstaller();
    HWND folderPage = OpenFolderPage(setup, IDC_MODE_REPAIR);
    if (c.workFolder) {
      // The work folder is made (or found) by the folder page, which
      // refuses a link on its way before anything is written.
      Step("%s: press \"Далее >\" and wait for the refusal", c.what);
      Click(folderPage, IDC_FOLDER_NEXT);
      HWND box = WaitMessageBox(setup, kError);
      ExpectRefusal(box, folder + "\n" + kRefusedText);
      PressMessageBoxButton(box, IDOK);
      WaitHidden(box, "the refusal");
      if (FindPage(setup, kProgressPage)) Fail("the progress page opened after the refusal");
      Click(folderPage, IDC_FOLDER_CANCEL);
    } else {
      HWND progress = GoOnToProgress(setup, folderPage);
      Step("%s: wait for the Repair's refusal", c.what);
      HWND box = WaitMessageBox(setup, kError, kRunMs);
      ExpectRefusal(box, std::string(kRefusedText) + "\n" + folder);
      PressMessageBoxButton(box, IDOK);
      for (DWORD start = GetTickCount(); Text(progress, IDC_PROGRESS_BUTTON) != "Закрыть"; Sleep(20))
        if (GetTickCount() - start > kWaitMs)
          Fail("the page's button reads \"%s\"", Text(progress, IDC_PROGRESS_BUTTON).c_str());
      Click(progress, IDC_PROGRESS_BUTTON);
    }
    if (setup.WaitExit(kWaitMs) != 0) Fail("the installer did not end with exit code 0");
    if (ReadWholeFile(mine) != "the user's") Fail("the Repair wrote %s", mine.c_str());
    if (NamesInFolder(users).size() != 1) Fail("the Repair wrote into %s", users.c_str());

    Uninstallation run;
    std::string text = AnswerYes(ChooseRemove(installDir, &run), &run, 1);
    if (text.find("\n" + folder) == std::string::npos) Fail("the final message does not name the link: \"%s\"", text.c_str());
    if (ReadWholeFile(mine) != "the user's") Fail("Remove deleted %s", mine.c_str());
    if (FileExists(installDir + "\\Vantorel.exe")) Fail("Remove left Vantorel.exe");
  }
}

}  // namespace

std::vector<Scenario> ReparseScenarios() {
  return {
      {"reparse.run_through_a_linked_makers_folder_refused", RunThroughALinkedMakersFolderIsRefused},
      {"reparse.run_through_a_planted_payload_folder_refused", RunThroughAPlantedPayloadFolderIsRefusedAndEarlierFilesStay},
      {"reparse.install_through_a_linked_makers_folder_refused", InstallThroughALinkedMakersFolderIsRefused},
      {"reparse.repair_and_remove_leave_what_lies_behind_a_link", RepairAndRemoveLeaveWhatLiesBehindALink},
  };
}
