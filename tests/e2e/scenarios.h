// The scenario groups of the driver; each file of scenarios has its table.
#pragma once

#include <vector>

#include "tests/e2e/driver.h"

std::vector<Scenario> ModePageScenarios();      // "mode": dialog 102
std::vector<Scenario> DllPlantingScenarios();   // "dll_planting": the DLL search restriction
std::vector<Scenario> ProgressPageScenarios();  // "progress": dialog 107 in Run without installing
std::vector<Scenario> InstallScenarios();       // "folders": Install through dialog 106
std::vector<Scenario> RepairScenarios();        // "folders": Repair through dialog 106
std::vector<Scenario> ReparseScenarios();       // "reparse": links planted below the work and run folders
std::vector<Scenario> RemoveScenarios();        // "remove": Uninstall.exe, and Vantorel.exe started by Run and .qvp
std::vector<Scenario> GuardScenarios();       // "guards": stopped and failed runs, typed folders, one instance
std::vector<Scenario> KeepScenarios();         // "keep": a failed run keeps what was there; a damaged installer writes nothing
