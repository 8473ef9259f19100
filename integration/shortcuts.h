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

// Converts text to code page 1251, the installer's, into out, a buffer of
// MAX_PATH bytes.
// bytes gets the bytes written, terminator included. False, with out empty
// and bytes 0, when there is no text, it does not fit, or it holds a letter
// 1251 cannot spell.
bool WideToAnsi(const wchar_t* text, char* out, int* bytes);
