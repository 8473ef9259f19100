#include "pages/pages.h"
#include "pages/wizard.h"

#include "payload/payload_resources.h"
#include "resources/resource_ids.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

const char kPageOpenFailedText[] = "Не удалось открыть страницу установщика";

// Under Wine every top-level window holds a surface as large as itself,
// about a megabyte for a page, for as long as it has an area, hidden or
// shown; and the device contexts that last drew the window and its controls
// (their client areas and their frames) keep that surface too until they
// are next asked for, also after the window is destroyed. So a page that is
// left is hidden, given no area, and its device contexts are asked for once
// while it has none, before the page shown in its place draws: the pages
// never hold more than one surface between them.
const UINT kSizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE;

BOOL CALLBACK LetGoOfSurface(HWND window, LPARAM) {
  ReleaseDC(window, GetDC(window));
  ReleaseDC(window, GetWindowDC(window));
  return TRUE;
}

void StowPage(HWND page) {
  ShowWindow(page, SW_HIDE);
  SetWindowPos(page, NULL, 0, 0, 0, 0, kSizeOnly);
  LetGoOfSurface(page, 0);
  EnumChildWindows(page, LetGoOfSurface, 0);
}

// The size of the page that waits, stowed, for "< Назад": only the mode
// page opens a page that goes back, so there is one at a time.
SIZE waitingPageSize;

HWND CreatePage(HWND page, HWND owner, int templateId, DLGPROC procedure) {
  HWND next = CreateDialogParam1251(g_hInstance, templateId, owner, procedure, 0);
  if (!next) MessageBox1251(page, kPageOpenFailedText, kErrorCaption, MB_OK);
  return next;
}

}  // namespace

bool OpenNextPage(HWND page, int templateId, DLGPROC procedure) {
  HWND next = CreatePage(page, page, templateId, procedure);
  if (!next) return false;
  RECT rect;
  GetWindowRect(page, &rect);
  waitingPageSize.cx = rect.right - rect.left;
  waitingPageSize.cy = rect.bottom - rect.top;
  StowPage(page);
  ShowWindow(next, SW_SHOW);
  return true;
}

bool OpenProgressPage(HWND page) {
  // The mode page is the one page whose owner is the owner window; the
  // folder page, when there is one, is the mode page's.
  HWND modePage = page;
  while (GetParent(GetParent(modePage))) modePage = GetParent(modePage);
  HWND next = CreatePage(page, GetParent(modePage), IDD_PROGRESS_PAGE, ProgressDlgProc);
  if (!next) return false;
  // Nothing goes back from the progress page. The folder page goes with
  // its owner.
  StowPage(page);
  DestroyWindow(modePage);
  ShowWindow(next, SW_SHOW);
  return true;
}

void ReturnToOwnerPage(HWND page) {
  HWND ownerPage = GetParent(page);
  StowPage(page);
  // Where it stood, as large as it was.
  SetWindowPos(ownerPage, NULL, 0, 0, waitingPageSize.cx, waitingPageSize.cy, kSizeOnly);
  ShowWindow(ownerPage, SW_SHOW);
  SetFocus(ownerPage);
  UpdateWindow(ownerPage);
  // The next forward step from the owner page makes a new page; this one
  // would only keep its memory.
  DestroyWindow(page);
}

bool OpenFirstPage(HWND ownerWindow) {
  SettleRunAtStart(NULL);
  HWND page = CreateDialogParam1251(g_hInstance, IDD_MODE_PAGE, ownerWindow, ModeDlgProc, 0);
  if (!page) {
    MessageBox1251(NULL, kPageOpenFailedText, kErrorCaption, MB_OK);
    return false;
  }
  ShowWindow(page, SW_SHOW);
  SetFocus(page);
  return true;
}

void RefuseToGoOn(HWND page, const char* problem) {
  MessageBox1251(page, problem, kErrorCaption, MB_OK);
  // Nothing chosen on the pages would mend a damaged installer, so it ends;
  // Remove, which needs no payload, stays one start away.
  Payload payload;
  if (LoadPayload(&payload) == kPayloadDamaged) SendMessageA(page, WM_CLOSE, 0, 0);
}

void ForwardClose(HWND page) {
  SendMessageA(GetParent(page), WM_CLOSE, (WPARAM)page, 0);
}

void AwaitPayloadVerdict(HWND page) {
  HANDLE check = PayloadCheckUnderWay();
  if (!check) return;
  // As a message box would: the page takes no input meanwhile (no second
  // press of the button that is waiting), but repaints and answers.
  HWND focus = GetFocus();
  EnableWindow(page, FALSE);
  bool quit = false;
  int quitCode = 0;
  while (!quit && MsgWaitForMultipleObjects(1, &check, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = int(msg.wParam);
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  EnableWindow(page, TRUE);
  if (focus) SetFocus(focus);
  // The quit belongs to the loop of WinMain.
  if (quit) PostQuitMessage(quitCode);
}
