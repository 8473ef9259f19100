#include "shell/dll_loading.h"

#include <windows.h>
#include <commctrl.h>

#include "shell/path_text.h"
#include "shell/platform_text.h"

#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// Neither program imports these, but the system DLLs they do import (user32,
// comctl32, shell32, ole32, advapi32) load them by name, some only on a
// later call, and without SetDefaultDllDirectories such a load looks in the
// exe's folder first. A module that is loaded already is found by its name
// without any search. Not listed: the KnownDLLs (kernel32, user32, gdi32,
// advapi32, shell32, shlwapi, ole32, oleaut32, msvcrt, rpcrt4, comdlg32 and
// the like), which the system always takes from its own folder. A DLL that a
// system lacks (dwmapi on XP, cryptbase before 7) is skipped.
const char* const kPreloadedSystemDlls[] = {
    "version.dll",       // file version queries of shell32 and comctl32 (icons, the folder browser)
    "cryptbase.dll",     // advapi32's random numbers and encryption on 7, loaded at the first use
    "sspicli.dll",       // advapi32's logon and security support on 7, loaded on demand
    "profapi.dll",       // userenv's profile paths on 7
    "userenv.dll",       // shell32's folder queries (SHGetFolderPath) and the user's profile
    "ntmarta.dll",       // advapi32's access list calls (GetSecurityInfo, SetEntriesInAcl, SetSecurityInfo)
    "msimg32.dll",       // painting helpers uxtheme and comctl32 use
    "dwmapi.dll",        // window frames and composition, loaded by uxtheme and user32 from Vista on
    "uxtheme.dll",       // visual styles: user32 and comctl32 load it for every themed window
    "comctl32.dll",      // the common controls (message boxes, the folder browser, the progress bar)
    "oleacc.dll",        // accessibility: user32 and comctl32 load it when an assistive tool asks
    "msctf.dll",         // text services, loaded by user32 and imm32 for the first input window
    "setupapi.dll",      // shell32's device and drive icons
    "apphelp.dll",       // the compatibility shims that kernel32 and shell32 consult on a program start
    "propsys.dll",       // shell32's property system from Vista on (shell links, the folder browser)
    "clbcatq.dll",       // ole32's class catalogue, read on every CoCreateInstance
    "linkinfo.dll",      // shell32's shell link object, when it saves a link's target
    NULL,
};

// Only the folder browser loads these, and most runs never open it; each
// costs its load, and windowscodecs, whose preferred place is taken by DLLs
// that load before it, a megabyte of private memory once it is moved.
const char* const kFolderBrowserDlls[] = {
    "ntshrui.dll",       // shell32's sharing overlay, loaded when the folder browser shows folders
    "windowscodecs.dll", // icons in the folder browser
    "explorerframe.dll", // the folder browser's frame from Vista on
    "browseui.dll",      // the folder browser on XP
    "shdocvw.dll",       // the shell's views on XP, loaded by the folder browser
    NULL,
};

namespace {

// A DLL of the system folder, loaded by its full path; NULL when the system
// lacks it.
HMODULE LoadSystemDll(const char* name) {
  char path[MAX_PATH];
  UINT length = GetSystemDirectory1251(path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || !JoinPath(path, path, name))
    return NULL;
  // Altered search path: the DLL's own imports are looked for in its
  // folder, the system folder, instead of the exe's. Loaded for the life of
  // the process; that is the point.
  return LoadLibraryEx1251(path, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void PreloadSystemDlls(const char* const* names) {
  // No error box for a DLL this system does not have.
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (int i = 0; names[i]; ++i) LoadSystemDll(names[i]);
  SetErrorMode(oldMode);
}

}  // namespace

void RestrictDllSearch(bool allowDefaultDirectories) {
  // Both functions are looked up by name: XP before SP1 has neither, and the
  // exe must still start there.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
  typedef BOOL(WINAPI * SetDllDirectoryWFn)(LPCWSTR);
  SetDefaultDllDirectoriesFn setDefault =
      (SetDefaultDllDirectoriesFn)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories");
  if (!(allowDefaultDirectories && setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32))) {
    // Without it: at least the current folder out of the search. The exe's
    // own folder cannot be taken out of it; only the preload below keeps it
    // from being searched.
    SetDllDirectoryWFn setDirectory = (SetDllDirectoryWFn)(void*)GetProcAddress(kernel, "SetDllDirectoryW");
    if (setDirectory) setDirectory(L"");
  }
  // Also where the search is restricted: a system DLL that unloads one of
  // these and loads it again by its bare name later (user32 and comctl32 do
  // so with uxtheme when no theme is active) was seen, under Wine, to take
  // it from the exe's folder all the same. Our own reference keeps each one
  // loaded, so such a load finds the module and never searches.
  PreloadSystemDlls(kPreloadedSystemDlls);
}

void PreloadFolderBrowserDlls() {
  // A second call finds every one loaded already; nothing searches then.
  PreloadSystemDlls(kFolderBrowserDlls);
}

bool RegisterProgressBarClass() {
  HMODULE comctl = LoadSystemDll("comctl32.dll");
  if (!comctl) return false;
  typedef BOOL(WINAPI * InitCommonControlsExFn)(const INITCOMMONCONTROLSEX*);
  InitCommonControlsExFn init = (InitCommonControlsExFn)(void*)GetProcAddress(comctl, "InitCommonControlsEx");
  if (!init) return false;
  INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_PROGRESS_CLASS};
  // The module stays loaded for the life of the process: the class lives in it.
  return init(&controls) != FALSE;
}
