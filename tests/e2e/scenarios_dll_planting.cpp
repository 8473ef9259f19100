// The installer runs from folders that others can write to (a download
// folder), so a DLL planted beside it, or in the temporary folder, must not
// be loaded. Canaries under system DLL names beside a copy of the installer
// and in its TEMP, with Wine told to prefer native DLLs of those names over
// its own, record every process that loads them.
//
// Three moments: the start, the folder browser (whose DLLs load only when
// it opens) and the progress page. Two builds: the shipped installer (SetDefaultDllDirectories, which Wine
// always has) and a test build that takes the way of systems without it
// (the system DLLs preloaded by full path, shell/dll_loading.h). Run on
// every prefix, Wine's Windows XP setting among them.
#include "resources/resource_ids.h"
#include "tests/e2e/driver.h"
#include "tests/e2e/scenarios.h"
#include "tests/support/canary_names.h"

namespace {

// Wine loads its builtin DLLs even where a native one is found first,
// unless told otherwise. WINEDLLOVERRIDES would do, but it does not pass
// from the driver to the programs it starts (Wine reads it from the Linux
// environment, not from the block given to CreateProcess); the per-program
// setting in the registry does, and touches no other program.
void PreferNativeCanaries(const char* exeName) {
  std::string key = Format("Software\\Wine\\AppDefaults\\%s", exeName);
  if (RegKeyExists(HKEY_CURRENT_USER, key.c_str(), 0))
    Fail("HKCU\\%s exists before the scenario; the prefix is not clean", key.c_str());
  Defer([key] {
    if (!DeleteKeyTree(HKEY_CURRENT_USER, key.c_str(), 0)) Fail("cannot delete HKCU\\%s", key.c_str());
  });
  // "native,builtin": the canary, if the search reaches it, else Wine's own.
  for (const char* name : kCanaryDllNames) {
    std::string module(name, strlen(name) - 4);
    RegWriteText(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str(), module.c_str(), "native,builtin", 0);
  }
}

void Plant(const std::string& folder) {
  for (const char* name : kCanaryDllNames) CopyFileOrFail(CompanionPath("e2e_canary_comctl32.dll"), folder + "\\" + name);
}

// The records the canaries of these folders left; empty when none loaded.
std::string Records(const std::vector<std::string>& folders) {
  std::string seen;
  for (const std::string& folder : folders)
    for (const char* name : kCanaryDllNames) {
      std::string record = folder + "\\" + name + ".loaded";
      if (FileExists(record)) seen += record + ": " + ReadWholeFile(record) + "; ";
    }
  return seen;
}

// Without this, a pass below could mean only that the canaries never load.
void ExpectTheCanariesLoadForACarelessProgram(const std::string& folder) {
  Step(Format("positive control: plain LoadLibraryA of every canary's name in %s", folder.c_str()).c_str());
  std::string loader = folder + "\\canary_loader.exe";
  CopyFileOrFail(CompanionPath("e2e_canary_loader.exe"), loader);
  {
    std::string names;
    for (const char* name : kCanaryDllNames) names += std::string(names.empty() ? "" : " ") + name;
    Process control = StartProgram(loader, {"CANARY_DLLS=" + names});
    DWORD code = control.WaitExit(kWaitMs);
    if (code != 0) Fail("a canary in %s was not loaded by the control program (exit code %lu)", folder.c_str(), code);
  }
  for (const char* name : kCanaryDllNames) {
    std::string record = folder + "\\" + name + ".loaded";
    if (!FileExists(record))
      Fail("the control program did not run the canary %s; the check of the installer would prove nothing", name);
    if (!DeleteFileIfAny(record)) Fail("cannot delete %s", record.c_str());
  }
  if (!DeleteFileIfAny(loader)) Fail("cannot delete %s", loader.c_str());
}

void NoPlantedDllIsLoaded(const std::string& build) {
  std::string folder = ScratchFolder("vantorel-e2e-planted");
  // The Run action writes beneath TEMP; a file where its folder would go
  // makes the run fail before it writes anything or starts the application.
  std::string temp = folder + "\\temp";
  MakeFolder(temp);
  WriteWholeFile(temp + "\\Orvelstane", "not a folder");
  Plant(folder);
  Plant(temp);
  PreferNativeCanaries("canary_loader.exe");
  ExpectTheCanariesLoadForACarelessProgram(folder);
  ExpectTheCanariesLoadForACarelessProgram(temp);

  Step("start a copy of the installer beside the canaries");
  std::string installer = folder + "\\VantorelSetup.exe";
  CopyFileOrFail(build, installer);
  PreferNativeCanaries("VantorelSetup.exe");
  Process setup = StartInstaller({"TEMP=" + temp, "TMP=" + temp}, installer);
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  std::string seen = Records({folder, temp});
  if (!seen.empty()) Fail("the installer loaded a planted DLL at its start: %s", seen.c_str());

  // The folder browser's DLLs are loaded only when it opens. Wine's own
  // browser loads none of them by name (Windows's does), so here this shows
  // that nothing the browser loads comes from beside the exe, not that each
  // of them is guarded; their canaries would show that where a browser
  // loads them by name.
  Step("press \"Далее >\" for Install and open the folder browser");
  Click(page, IDC_MODE_NEXT);
  HWND folderPage = WaitPage(setup, kFolderPage);
  Click(folderPage, IDC_FOLDER_WORK_BROWSE);
  HWND browser = WaitBrowser(setup);
  seen = Records({folder, temp});
  if (!seen.empty()) Fail("the installer loaded a planted DLL for the folder browser: %s", seen.c_str());
  Step("close the browser and go back to the mode page");
  Command(browser, IDCANCEL);
  WaitHidden(browser, "the folder browser");
  Click(folderPage, IDC_FOLDER_BACK);
  page = WaitPage(setup, kModePage);

  // The progress page is the one that needs comctl32 (its bars); go there.
  Step("mark \"Запустить\" and press \"Далее >\"");
  ChooseMode(page, IDC_MODE_RUN);
  Step("wait for the progress page or an error message");
  DWORD start = GetTickCount();
  while (!FindPage(setup, kProgressPage) && !FindMessageBox(setup, "Ошибка")) {
    if (!setup.Running()) Fail("the installer ended before the progress page");
    if (GetTickCount() - start > kWaitMs)
      Fail("neither the progress page nor an error message appeared; the windows: %s",
           DescribeWindows(setup).c_str());
    Sleep(20);
  }

  Step("check the canaries' records");
  seen = Records({folder, temp});
  if (!seen.empty()) Fail("the installer loaded a planted DLL: %s", seen.c_str());
  // The installer has nothing more to show here; the Process ends it.
}

void TheShippedInstallerLoadsNoPlantedDll() { NoPlantedDllIsLoaded(InstallerPath()); }

void WithoutDefaultDllDirectoriesNoPlantedDllIsLoaded() {
  NoPlantedDllIsLoaded(CompanionPath("e2e_setup_preload.exe"));
}

}  // namespace

std::vector<Scenario> DllPlantingScenarios() {
  return {
      {"dll_planting.shipped_loads_no_planted_dll", TheShippedInstallerLoadsNoPlantedDll},
      {"dll_planting.preload_only_loads_no_planted_dll", WithoutDefaultDllDirectoriesNoPlantedDllIsLoaded},
  };
}
