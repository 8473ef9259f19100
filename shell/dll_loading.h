// The installer runs elevated, often straight from a downloads folder where
// anybody may have dropped a DLL. Nothing may be loaded from beside the exe.
#pragma once

// Limits LoadLibrary's search to the system folder. Call first in WinMain.
void RestrictDllSearch();

// Registers the progress bar class from comctl32, loaded by its full path in
// the system folder (it is not in the import table, so the loader never
// looks for it beside the exe). False when the class cannot be had.
bool RegisterProgressBarClass();
