#include "pages/pages.h"
#include "pages/wizard.h"

#include "payload/payload_resources.h"
#include "resources/resource_ids.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

const char kPageOpenFailedText[] = "Не удалось открыть страницу установщика";

HWND CreatePage(HWND page, HWND owner, int templateId, DLGPROC procedure) {
  HWND next = CreateDialogParam1251(g_hInstance, templateId, owner, procedure, 0);
  if (!next) MessageBox1251(page, kPageOpenFailedText, kErrorCaption, MB_OK);
  return next;
}

}  // namespace

bool OpenNextPage(HWND page, int templateId, DLGPROC procedure) {
  HWND next = CreatePage(page, page, templateId, procedure);
  if (!next) return false;
  ShowWindow(page, SW_HIDE);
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
  // Nothing goes back from the progress page, and under Wine every
  // top-level window that was ever shown keeps a surface of about a
  // megabyte until it is destroyed: the pages left go before the progress
  // page is shown and has a surface of its own. The folder page goes with
  // its owner.
  ShowWindow(page, SW_HIDE);
  DestroyWindow(modePage);
  ShowWindow(next, SW_SHOW);
  return true;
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
