// Carries a page's screen position over to the next page.
#pragma once

#include <windows.h>

class CWndPos {
 public:
  // Constant-initialised, so the one static instance is ready before any
  // code of the program runs.
  constexpr CWndPos() : valid(false), placement{sizeof(WINDOWPLACEMENT), 0, 0, {0, 0}, {0, 0}, {0, 0, 0, 0}} {}
  virtual ~CWndPos() {}

  // Remembers where the page stands; valid stays true from now on, even
  // when the placement cannot be read.
  void SavePlacement(HWND page);
  // Moves the page's top-left corner to the saved one, keeping its size and
  // z-order; without a saved placement the page stays where its template
  // puts it (centred).
  void RestorePlacement(HWND page) const;

  bool valid;
  WINDOWPLACEMENT placement;
};
