// The system DLL names under which the planted-DLL tests put their canary
// (tests/e2e/canary_dll.cpp): DLLs that system DLLs load by name, some at a
// program's first window (uxtheme), some later. version.dll is not among
// them: Wine's own builtin DLLs load a native-first version.dll at every
// process start, before any code of the program runs, so it would show
// nothing about the program.
#pragma once

// The last five only the folder browser loads.
const char* const kCanaryDllNames[] = {"uxtheme.dll",   "dwmapi.dll",        "userenv.dll",
                                       "cryptbase.dll", "comctl32.dll",      "propsys.dll",
                                       "setupapi.dll",  "ntshrui.dll",       "windowscodecs.dll",
                                       "explorerframe.dll", "browseui.dll", "shdocvw.dll"};
