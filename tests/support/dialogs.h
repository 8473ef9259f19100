// Finding a dialog or message box of a program under test from outside it
// (another process, or another thread of the same process).
#pragma once

#include <windows.h>

#include <string>

// Which top-level dialog (window class "#32770") is meant; a field left at
// zero or NULL matches any.
struct DialogQuery {
  DWORD process = 0;               // owned by this process
  DWORD notProcess = 0;            // not owned by this process
  DWORD thread = 0;                // owned by this thread
  const char* caption = NULL;      // with exactly this caption
  int controlId = 0;               // with a child control of this id
  const char* childClass = NULL;   // with a child window of this class
};

// The message box's text control.
const int kMessageBoxTextId = 0xFFFF;

// The first visible dialog that matches, or NULL; *owner (when given)
// receives the process that owns it.
HWND FindVisibleDialog(const DialogQuery& query, DWORD* owner = NULL);

// A window's caption, read without sending it a message, so a window whose
// thread hangs or waits cannot stop the caller.
std::string CaptionOf(HWND window);
