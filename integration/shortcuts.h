// The all-users shortcuts to the installed program.
#pragma once

#include <windows.h>

// Makes the desktop and programs-menu shortcuts that g_wantDesktopLink and
// g_wantProgramsLink ask for, and records the paths of those made. COM must
// be initialised on the calling thread. False with g_errorText set when a
// wanted shortcut was not made; no failure stops the other.
bool CreateShortcuts();

// Saves a shortcut at linkPath to target, with its working folder and icon
// (index 0), no arguments, no hotkey, a normal window. The code of the last
// call made: a failure, or that of the save.
HRESULT CreateShellLink(const wchar_t* linkPath, const char* target, const char* workingFolder,
                        const char* iconFile);

// A new[]-allocated ANSI copy of text (the caller delete[]s it); bytes gets
// the bytes written, terminator included, or 0 (and an empty text) when the
// conversion fails.
char* WideToAnsi(const wchar_t* text, int* bytes);
