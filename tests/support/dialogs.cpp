/*
 * Looks through top-level windows for the first that passes every condition set in a DialogQuery.
 * FindVisibleDialog hands the system's enumeration a Search on its own stack and Match fills it
 * in, which works because the enumeration ends before the call returns. Without a match the result
 * is NULL and the owner 0.
 */
#include "tests/support/dialogs.h"

#include <string.h>

#include "tests/support/wide_text.h"

namespace {

struct Search {
  const DialogQuery* query;
  HWND found;
  DWORD owner;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  Search* search = (Search*)param;
  const DialogQuery& query = *search->query;
  // A longer class name is cut to 15 characters, which cannot equal "#32770".
  char className[16] = "";
  GetClassNameA(window, className, sizeof className);
  if (strcmp(className, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if ((query.process && owner != query.process) || (query.notProcess && owner == query.notProcess)) return TRUE;
  if (query.controlId && !GetDlgItem(window, query.controlId)) return TRUE;
  if (query.childClass && !FindWindowExA(window, NULL, query.childClass, NULL)) return TRUE;
  if (query.caption && CaptionOf(window) != query.caption) return TRUE;
  search->found = window;
  search->owner = owner;
  // FALSE ends the enumeration; TRUE above goes on to the next window.
  return FALSE;
}

}  // namespace

std::string CaptionOf(HWND window) {
  WCHAR wide[1024] = L"";
  InternalGetWindowText(window, wide, sizeof wide / sizeof wide[0]);
  return WideToText(wide);
}

HWND FindVisibleDialog(const DialogQuery& query, DWORD* owner) {
  Search search = {&query, NULL, 0};
  if (query.thread)
    EnumThreadWindows(query.thread, Match, (LPARAM)&search);
  else
    EnumWindows(Match, (LPARAM)&search);
  if (owner) *owner = search.owner;
  return search.found;
}
