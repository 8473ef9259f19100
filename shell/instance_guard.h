// One program at a time of those that show an installation's pages or ask
// its questions: the installer and the uninstaller exclude each other, and
// each excludes a second copy of itself. A named mutex that the process
// owns; the system lets it go when the process ends, however it ends.
// Compiled into the installer and the demo uninstaller alike. (A run that
// changes an installation also takes the run lock, payload/run_journal.h.)
#pragma once

#include <windows.h>

// Said by either program when the other, or a second copy, holds the guard.
extern const char kAnotherProgramRunsText[];

// Takes the guard, waiting up to waitMs for a program that is ending to let
// it go. False when it is held still.
bool TakeInstanceGuard(DWORD waitMs);
// Lets it go before the process ends: the installer right before it starts
// the uninstaller, the uninstaller's starter when its worker takes over.
void ReleaseInstanceGuard();
