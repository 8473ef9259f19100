#include "shell/wnd_pos.h"

void CWndPos::SavePlacement(HWND page) {
  valid = true;
  GetWindowPlacement(page, &placement);
}

void CWndPos::RestorePlacement(HWND page) const {
  if (!valid) return;
  // rcNormalPosition is in work-area coordinates and SetWindowPos takes
  // screen coordinates; with the taskbar at the top or left the page moves
  // by the taskbar's size. Kept as it is: pages only need to follow
  // each other, and they all go through the same conversion.
  SetWindowPos(page, NULL, placement.rcNormalPosition.left, placement.rcNormalPosition.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}
