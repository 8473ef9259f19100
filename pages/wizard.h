// The wizard as the shell sees it: its one entry point. The shell owns the
// process and its owner window; everything a page does lies behind this.
#pragma once

#include <windows.h>

// Creates the first page (the mode selection page, owned by ownerWindow),
// shows it and gives it the focus. When it cannot be created the user is
// told and the result is false.
bool OpenFirstPage(HWND ownerWindow);
