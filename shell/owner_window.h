// The invisible owner window: every page's close request ends up here and
// ends the process.
#pragma once

#include <windows.h>

extern const char kOwnerClassName[];

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
