// The installer and the demo's uninstaller run elevated, often straight from
// a downloads folder (or, for the uninstaller's copy, below the temporary
// folder) where anybody may have dropped a DLL. Nothing may be loaded from
// beside the exe, nor from the current folder.
#pragma once

// Limits LoadLibrary's search to the system folder: SetDefaultDllDirectories
// where the system has it (Windows 8, 7 and Vista with KB2533623), elsewhere
// at least the current folder out of it. Either way it then loads, by full
// path from the system folder, every DLL of kPreloadedSystemDlls, so that a
// later load by name (also one made by a system DLL) finds the module loaded
// and never searches the exe's folder. Call first in WinMain, before any
// window, COM or shell call. allowDefaultDirectories false takes the second
// way even where the first exists: a test build's way to show it under Wine,
// which always has SetDefaultDllDirectories.
void RestrictDllSearch(bool allowDefaultDirectories = true);

// The DLLs loaded by full path at the start, dependencies before the DLLs
// that need them; a NULL ends the list.
extern const char* const kPreloadedSystemDlls[];

// Loads, by full path from the system folder, the DLLs that only the folder
// browser needs (kFolderBrowserDlls), for the life of the process, with the
// same guard as RestrictDllSearch's. Call just before SHBrowseForFolder.
void PreloadFolderBrowserDlls();
extern const char* const kFolderBrowserDlls[];

// Registers the progress bar class from comctl32, loaded by its full path in
// the system folder (it is not in the import table, so the loader never
// looks for it beside the exe). False when the class cannot be had.
bool RegisterProgressBarClass();
