// The installer runs from folders that others can write to (a download
// folder), so a DLL planted beside it must not be loaded. A canary
// comctl32.dll beside a copy of the installer, with Wine told to prefer a
// native comctl32 over its own, records every process that loads it.
#include "tests/e2e/driver.h"
#include "tests/e2e/scenarios.h"

namespace {

// Wine loads its builtin comctl32 even where a native one is found first,
// unless told otherwise. WINEDLLOVERRIDES would do, but it does not pass
// from the driver to the programs it starts (Wine reads it from the Linux
// environment, not from the block given to CreateProcess); the per-program
// setting in the registry does, and touches no other program.
void PreferNativeComctl32(const char* exeName) {
  std::string key = Format("Software\\Wine\\AppDefaults\\%s", exeName);
  if (RegKeyExists(HKEY_CURRENT_USER, key.c_str(), 0))
    Fail("HKCU\\%s exists before the scenario; the prefix is not clean", key.c_str());
  Defer([key] {
    if (!DeleteKeyTree(HKEY_CURRENT_USER, key.c_str(), 0)) Fail("cannot delete HKCU\\%s", key.c_str());
  });
  // "native,builtin": the canary, if the search reaches it, else Wine's own.
  RegWriteText(HKEY_CURRENT_USER, (key + "\\DllOverrides").c_str(), "comctl32", "native,builtin", 0);
}

void ThePlantedCanaryIsNotLoaded() {
  std::string folder = ScratchFolder("vantorel-e2e-planted");
  std::string canary = folder + "\\comctl32.dll";
  std::string record = canary + ".loaded";
  CopyFileOrFail(CompanionPath("e2e_canary_comctl32.dll"), canary);

  // Without this, a pass below could mean only that the canary never loads.
  Step("positive control: a plain LoadLibraryA(\"comctl32.dll\") beside the canary");
  std::string loader = folder + "\\canary_loader.exe";
  CopyFileOrFail(CompanionPath("e2e_canary_loader.exe"), loader);
  PreferNativeComctl32("canary_loader.exe");
  {
    Process control = StartProgram(loader);
    DWORD code = control.WaitExit(kWaitMs);
    if (code != 0 || !FileExists(record))
      Fail("the canary was not loaded by the control program (exit code %lu, record %s); "
           "the check of the installer would prove nothing",
           code, FileExists(record) ? "written" : "missing");
  }
  if (!DeleteFileIfAny(record)) Fail("cannot delete %s", record.c_str());

  Step("start a copy of the installer beside the canary");
  std::string installer = folder + "\\VantorelSetup.exe";
  CopyFileOrFail(InstallerPath(), installer);
  // The Run action writes beneath TEMP; a file where its folder would go
  // makes the run fail before it writes anything or starts the application.
  std::string temp = folder + "\\temp";
  MakeFolder(temp);
  WriteWholeFile(temp + "\\Orvelstane", "not a folder");
  PreferNativeComctl32("VantorelSetup.exe");
  Process setup = StartInstaller({"TEMP=" + temp, "TMP=" + temp}, installer);
  Step("wait for the mode page");
  HWND page = WaitPage(setup, kModePage);
  if (FileExists(record))
    Fail("the installer loaded the planted comctl32.dll at its start; the record reads: %s",
         ReadWholeFile(record).c_str());

  // The progress page is the one that needs comctl32 (its bars); go there.
  Step("mark \"Запустить\" and press \"Далее >\"");
  Click(page, 1004);
  WaitChecked(page, 1004);
  Click(page, 1032);
  Step("wait for the progress page or an error message");
  DWORD start = GetTickCount();
  while (!FindPage(setup, kProgressPage) && !FindMessageBox(setup, "Ошибка")) {
    if (!setup.Running()) Fail("the installer ended before the progress page");
    if (GetTickCount() - start > kWaitMs)
      Fail("neither the progress page nor an error message appeared; the windows: %s",
           DescribeWindows(setup).c_str());
    Sleep(20);
  }

  Step("check the canary's record");
  if (FileExists(record))
    Fail("the installer loaded the planted comctl32.dll; the record reads: %s", ReadWholeFile(record).c_str());
  // The installer has nothing more to show here; the Process ends it.
}

}  // namespace

std::vector<Scenario> DllPlantingScenarios() {
  return {
      {"dll_planting.planted_comctl32_not_loaded", ThePlantedCanaryIsNotLoaded},
  };
}
