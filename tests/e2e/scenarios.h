// The scenario groups of the driver; each file of scenarios has its table.
#pragma once

#include <vector>

#include "tests/e2e/driver.h"

std::vector<Scenario> ModePageScenarios();      // "mode": IDD_MODE_PAGE
std::vector<Scenario> DllPlantingScenarios();   // "dll_planting": the DLL search restriction
std::vector<Scenario> ProgressPageScenarios();  // "progress": IDD_PROGRESS_PAGE in Run without installing
std::vector<Scenario> InstallScenarios();       // "folders": Install through IDD_FOLDER_PAGE
std::vector<Scenario> RepairScenarios();        // "folders": Repair through IDD_FOLDER_PAGE
std::vector<Scenario> ReparseScenarios();       // "reparse": links planted below the work and run folders
std::vector<Scenario> RemoveScenarios();        // "remove": Uninstall.exe, and Vantorel.exe started by Run and .qvp
std::vector<Scenario> GuardScenarios();       // "guards": stopped and failed runs, typed folders, one instance
std::vector<Scenario> MappedScenarios();       // "mapped": a network share and a drive root (with_mapped_folders.sh)
std::vector<Scenario> KeepScenarios();         // "keep": a failed run keeps what was there; a damaged installer writes nothing
std::vector<Scenario> CodePageScenarios();      // "codepage": Russian texts and Cyrillic names under any ANSI code page
std::vector<Scenario> EndedScenarios();         // "ended": runs ended by force at a table of points
