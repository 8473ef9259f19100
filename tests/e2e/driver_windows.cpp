// Finding the installer's pages and message boxes and working their
// controls from outside its process. Everything that could make the driver
// wait on the installer's thread is posted, not sent: a press that opens a
// message box would otherwise block the driver until the box is closed.
#include <string.h>

#include "tests/e2e/driver.h"
#include "tests/support/dialogs.h"
#include "tests/support/wide_text.h"

// Finds the installer's windows by process, caption and a marker control, then reads and works
// their controls through window messages. The waits share one pattern: look for the wanted state,
// fail with a description of what is there once the time is up, pause briefly, look again. Presses
// and keys return before the installer has handled them, so a caller follows them with a wait or
// with Settle. CheckCaller objects keep the outermost caller's place for the failure message while
// one helper calls another.
const char kPageCaption[] = "Установка приложения Vantorel";

namespace {

const DWORD kPollMs = 20;

std::string ClassOf(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

HWND FindDialogNow(DWORD processId, const char* caption, int controlId) {
  DialogQuery query;
  query.process = processId;
  query.caption = caption;
  query.controlId = controlId;
  return FindVisibleDialog(query);
}

// The window is looked for before the process is checked, so a dialog that is already up is
// returned without any wait. An ended installer fails at once with its exit code instead of using
// up the timeout.
HWND WaitDialog(const Process& process, const char* caption, int controlId, const char* what, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND found = FindDialogNow(process.id(), caption, controlId)) return found;
    if (!process.Running()) {
      DWORD code = 0;
      GetExitCodeProcess(process.handle(), &code);
      Fail("the installer ended (exit code %lu) while the driver waited for %s", code, what);
    }
    // Unsigned subtraction gives the right time even when GetTickCount wraps between the readings:
    // from 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    if (GetTickCount() - start > timeoutMs)
      Fail("no %s after %lu ms; the installer's windows: %s", what, timeoutMs, DescribeWindows(process).c_str());
    // A window of another process gives no event to wait for; the
    // installer's end does, and ends the wait at once.
    WaitForSingleObject(process.handle(), kPollMs);
  }
}

struct Listing {
  DWORD processId;
  std::string text;
};

// The pages are found under one caption, so a listing needs these controls to tell which page a
// window is.
const int kKnownMarkers[] = {kModePage, kFolderPage, kProgressPage};

// Collects one entry for each top-level window of the process, hidden ones included, since a
// hidden page often explains a failed wait. TRUE goes on with the enumeration; a window of another
// process is skipped, not a reason to stop.
BOOL CALLBACK ListWindow(HWND window, LPARAM param) {
  Listing* listing = (Listing*)param;
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != listing->processId) return TRUE;
  std::string entry = Format("[%s \"%s\"%s", ClassOf(window).c_str(), WindowText(window).c_str(),
                             IsWindowVisible(window) ? " visible" : " hidden");
  for (int marker : kKnownMarkers)
    if (GetDlgItem(window, marker)) entry += Format(" %s", PageName(marker));
  if (GetDlgItem(window, kMessageBoxTextId)) entry += Format(" text \"%s\"", MessageBoxText(window).c_str());
  listing->text += entry + "] ";
  return TRUE;
}

std::string DescribeControl(HWND dialog, int id) {
  return Format("control %d of \"%s\"", id, WindowText(dialog).c_str());
}

}  // namespace

const char* PageName(int marker) {
  switch (marker) {
    case kModePage: return "mode page (IDC_MODE_NEXT)";
    case kFolderPage: return "folder page (IDC_FOLDER_NEXT)";
    case kProgressPage: return "progress page (IDC_PROGRESS_BUTTON)";
  }
  return "page";
}

std::string DescribeWindows(const Process& process) {
  Listing listing = {process.id(), ""};
  EnumWindows(ListWindow, (LPARAM)&listing);
  return listing.text.empty() ? "none" : listing.text;
}

HWND FindPage(const Process& process, int marker) { return FindDialogNow(process.id(), kPageCaption, marker); }

// The guard keeps the address of "at", which is valid because a parameter outlives the function's
// local objects.
HWND WaitPage(const Process& process, int marker, DWORD timeoutMs, Caller at) {
  CheckCaller caller(at);
  return WaitDialog(process, kPageCaption, marker, Format("visible %s", PageName(marker)).c_str(), timeoutMs);
}

HWND FindMessageBox(const Process& process, const char* caption) {
  return FindDialogNow(process.id(), caption, kMessageBoxTextId);
}

HWND WaitMessageBox(const Process& process, const char* caption, DWORD timeoutMs, Caller at) {
  CheckCaller caller(at);
  return WaitDialog(process, caption, kMessageBoxTextId, Format("message box \"%s\"", caption).c_str(), timeoutMs);
}

// A destroyed window counts as hidden, so this serves both for a page that is put away and for a
// box that is closed.
void WaitHidden(HWND window, const char* what, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount() - start > timeoutMs) Fail("%s is still shown after %lu ms", what, timeoutMs);
    Sleep(kPollMs);
  }
}

void WaitDestroyed(HWND window, const char* what, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (IsWindow(window)) {
    if (GetTickCount() - start > timeoutMs)
      Fail("%s still exists after %lu ms (%s)", what, timeoutMs, IsWindowVisible(window) ? "shown" : "hidden");
    Sleep(kPollMs);
  }
}

// Looks for a dialog of the installer with a tree view child and sets no caption to match. An
// error box ends the wait early, and its text becomes the failure message.
HWND WaitBrowser(const Process& setup) {
  DWORD start = GetTickCount();
  DialogQuery browser;
  browser.process = setup.id();
  browser.childClass = "SysTreeView32";
  for (;;) {
    if (HWND found = FindVisibleDialog(browser)) return found;
    if (HWND box = FindMessageBox(setup, "Ошибка")) Fail("no folder browser: \"%s\"", MessageBoxText(box).c_str());
    if (GetTickCount() - start > kWaitMs)
      Fail("no folder browser after %lu ms; the installer's windows: %s", kWaitMs, DescribeWindows(setup).c_str());
    Sleep(20);
  }
}

// Sends WM_GETTEXT because GetWindowTextW does not fetch a control's text from another process. No
// answer within 5 seconds gives a marker text and no failure, so the functions that describe
// windows for a message can still finish.
std::string WindowText(HWND window) {
  WCHAR text[1024];
  memset(text, 0, sizeof text);
  // WM_GETTEXT with a timeout: a hung installer must fail the scenario,
  // not stop the driver.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, sizeof text / sizeof text[0], (LPARAM)text, SMTO_ABORTIFHUNG, 5000,
                           &length))
    return "<no answer to WM_GETTEXT>";
  // Ends the text at the last element whatever the other side wrote: at most 1023 characters are
  // returned.
  text[sizeof text / sizeof text[0] - 1] = 0;
  return WideToText(text);
}

HWND Control(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) Fail("\"%s\" has no control %d", WindowText(dialog).c_str(), id);
  return control;
}

std::string Text(HWND dialog, int id) { return WindowText(Control(dialog, id)); }

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(Control(dialog, id)) != FALSE; }

bool Visible(HWND dialog, int id) { return IsWindowVisible(Control(dialog, id)) != FALSE; }

bool Checked(HWND dialog, int id) {
  DWORD_PTR state = 0;
  if (!SendMessageTimeoutA(Control(dialog, id), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &state))
    Fail("no answer to BM_GETCHECK from %s", DescribeControl(dialog, id).c_str());
  // An indeterminate box counts as not checked.
  return state == BST_CHECKED;
}

std::string MessageBoxText(HWND box) {
  HWND text = GetDlgItem(box, kMessageBoxTextId);
  return text ? WindowText(text) : std::string("<no text control>");
}

// Tries the standard ids from IDOK (1) to IDCONTINUE (11), so the result is in rising order
// whatever the layout: a Yes/No box gives {IDYES, IDNO}, that is {6, 7}. Callers compare with a
// list in that order.
std::vector<int> MessageBoxButtons(HWND box) {
  std::vector<int> buttons;
  for (int id = IDOK; id <= IDCONTINUE; ++id) {
    HWND button = GetDlgItem(box, id);
    if (button && IsWindowVisible(button)) buttons.push_back(id);
  }
  return buttons;
}

// A posted BM_CLICK does not tell whether a user could have pressed the button, so visibility and
// state are checked first. On return the press is only queued.
void Click(HWND dialog, int id, Caller at) {
  CheckCaller caller(at);
  HWND button = Control(dialog, id);
  if (!IsWindowVisible(button)) Fail("cannot press hidden %s", DescribeControl(dialog, id).c_str());
  if (!IsWindowEnabled(button)) Fail("cannot press disabled %s", DescribeControl(dialog, id).c_str());
  PostMessageA(button, BM_CLICK, 0, 0);
}

// Posts the notification that a press would cause straight to the dialog, without Click's checks,
// so it also reaches the handler of a hidden or disabled button.
void Command(HWND dialog, int id) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(dialog, id));
}

void Close(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void PressMessageBoxButton(HWND box, int id, Caller at) {
  CheckCaller caller(at);
  HWND button = GetDlgItem(box, id);
  if (!button || !IsWindowVisible(button))
    Fail("message box \"%s\" (\"%s\") has no button %d", WindowText(box).c_str(), MessageBoxText(box).c_str(), id);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

// GetFocus knows just the calling thread's focus; GetGUIThreadInfo reads that of the installer's
// main thread. NULL means either that the call failed or that no window of that thread has the
// focus.
HWND FocusedWindow(const Process& process) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(process.mainThreadId(), &info)) return NULL;
  return info.hwndFocus;
}

std::string DescribeFocus(const Process& process) {
  HWND focus = FocusedWindow(process);
  if (!focus) return "no window";
  HWND top = GetAncestor(focus, GA_ROOT);
  if (top == focus) return Format("the window \"%s\" itself", WindowText(top).c_str());
  return Format("control %d (\"%s\") of \"%s\"", GetDlgCtrlID(focus), WindowText(focus).c_str(),
                WindowText(top).c_str());
}

// Posts the key to the focused window, so the installer need not be in the foreground. The low
// word of lParam is the repeat count 1, and the scan code starts at bit 16: for Tab (scan code
// 0x0F) key-down carries 0x000F0001 and key-up 0xC00F0001.
void PressKey(const Process& process, UINT key) {
  HWND focus = FocusedWindow(process);
  if (!focus) Fail("no window of the installer has the focus, so key %u has nowhere to go", key);
  LPARAM scan = (LPARAM)MapVirtualKeyA(key, 0 /* MAPVK_VK_TO_VSC */) << 16;
  PostMessageA(focus, WM_KEYDOWN, key, scan | 1);
  // Key-up: previous state down (bit 30), transition (bit 31).
  PostMessageA(focus, WM_KEYUP, key, scan | 1 | (1u << 30) | (1u << 31));
}

// The control's handle is fetched once, before the loop, so a missing control fails at once and
// not after the timeout.
void WaitFocus(const Process& process, HWND dialog, int id, DWORD timeoutMs, Caller at) {
  CheckCaller caller(at);
  HWND control = Control(dialog, id);
  DWORD start = GetTickCount();
  while (FocusedWindow(process) != control) {
    if (!process.Running()) Fail("the installer ended while the driver waited for the focus on control %d", id);
    if (GetTickCount() - start > timeoutMs)
      Fail("the focus is on %s, not on control %d, after %lu ms", DescribeFocus(process).c_str(), id, timeoutMs);
    WaitForSingleObject(process.handle(), kPollMs);
  }
}

void WaitFocusLeaves(const Process& process, HWND dialog, int id, DWORD timeoutMs) {
  HWND control = Control(dialog, id);
  DWORD start = GetTickCount();
  while (FocusedWindow(process) == control) {
    if (!process.Running()) Fail("the installer ended while the driver waited for the focus to leave control %d", id);
    if (GetTickCount() - start > timeoutMs) Fail("the focus is still on control %d after %lu ms", id, timeoutMs);
    WaitForSingleObject(process.handle(), kPollMs);
  }
}

// WM_NULL does nothing, but its answer comes only when the window's thread takes messages again. A
// window destroyed meanwhile has no loop to come back to and is not a failure. Posted messages may
// still be waiting afterwards; SettlePosted covers those.
void Settle(HWND window) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kWaitMs, &result) && IsWindow(window))
    Fail("\"%s\" did not come back to its message loop within %lu ms", WindowText(window).c_str(), kWaitMs);
}

void SettlePosted(HWND dialog, int checkBoxId) {
  // A sent message can overtake posted ones (it is handled first wherever
  // the thread takes messages), so the marker is posted too: the check box
  // turned over and back. Posted messages are handled in order, so once the
  // box shows the new state, everything posted before it was handled.
  bool checked = Checked(dialog, checkBoxId);
  // Two turns leave the box as it was: from clear, the first posts a tick and the second a clear.
  // Each turn waits for its own state, because two posts in a row could pass unseen between two
  // polls. BM_SETCHECK sends the dialog no click notification.
  for (int turn = 0; turn < 2; ++turn) {
    checked = !checked;
    if (!PostMessageA(Control(dialog, checkBoxId), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0))
      Fail("cannot post to %s (error %lu)", DescribeControl(dialog, checkBoxId).c_str(), GetLastError());
    DWORD start = GetTickCount();
    while (Checked(dialog, checkBoxId) != checked) {
      if (GetTickCount() - start > kWaitMs)
        Fail("\"%s\" did not take the messages posted to it within %lu ms", WindowText(dialog).c_str(), kWaitMs);
      Sleep(kPollMs);
    }
  }
}

void ExpectText(HWND dialog, int id, const char* expected, Caller at) {
  CheckCaller caller(at);
  std::string seen = Text(dialog, id);
  if (seen != expected) Fail("%s reads \"%s\", expected \"%s\"", DescribeControl(dialog, id).c_str(), seen.c_str(), expected);
}

void ExpectMessageBoxText(HWND box, const std::string& expected, Caller at) {
  CheckCaller caller(at);
  std::string seen = MessageBoxText(box);
  if (seen != expected) Fail("the message reads\n\"%s\"\nexpected\n\"%s\"", seen.c_str(), expected.c_str());
}

void ExpectEnabled(HWND dialog, int id, bool expected, Caller at) {
  CheckCaller caller(at);
  // The state has two values, so on a mismatch the message can name the actual one as the opposite
  // of the expected one.
  if (Enabled(dialog, id) != expected)
    Fail("%s is %s, expected %s", DescribeControl(dialog, id).c_str(), expected ? "disabled" : "enabled",
         expected ? "enabled" : "disabled");
}

void ExpectChecked(HWND dialog, int id, bool expected, Caller at) {
  CheckCaller caller(at);
  if (Checked(dialog, id) != expected)
    Fail("%s is %s, expected %s", DescribeControl(dialog, id).c_str(), expected ? "not checked" : "checked",
         expected ? "checked" : "not checked");
}

void ExpectFocus(const Process& process, HWND dialog, int id, Caller at) {
  CheckCaller caller(at);
  if (FocusedWindow(process) != Control(dialog, id))
    Fail("the focus is on %s, expected control %d", DescribeFocus(process).c_str(), id);
}

// Waits for a tick alone; the wait for a box to become clear is WaitCheck in installation.cpp.
void WaitChecked(HWND dialog, int id, DWORD timeoutMs, Caller at) {
  CheckCaller caller(at);
  DWORD start = GetTickCount();
  while (!Checked(dialog, id)) {
    if (GetTickCount() - start > timeoutMs) Fail("control %d is not checked after %lu ms", id, timeoutMs);
    Sleep(kPollMs);
  }
}

// The press on the mode button is only posted, so the mark is awaited before the next press; each
// stage then fails with its own message.
void ChooseMode(HWND page, int modeId, Caller at) {
  CheckCaller caller(at);
  Click(page, modeId);
  WaitChecked(page, modeId);
  Click(page, IDC_MODE_NEXT);
}
