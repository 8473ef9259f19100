// The scenario groups of the driver; each file of scenarios has its table.
#pragma once

#include <vector>

#include "tests/e2e/driver.h"

std::vector<Scenario> ModePageScenarios();      // "mode": dialog 102
std::vector<Scenario> DllPlantingScenarios();   // "dll_planting": the DLL search restriction
