#include "pages/pages.h"
#include "pages/wizard.h"

#include "payload/payload_resources.h"
#include "resources/resource_ids.h"
#include "shell/platform_text.h"
#include "shell/state.h"

const char kPageOpenFailedText[] = "Не удалось открыть страницу установщика";

bool OpenNextPage(HWND page, int templateId, DLGPROC procedure) {
  HWND next = CreateDialogParam1251(g_hInstance, templateId, page, procedure, 0);
  if (!next) {
    MessageBox1251(page, kPageOpenFailedText, kErrorCaption, MB_OK);
    return false;
  }
  ShowWindow(page, SW_HIDE);
  ShowWindow(next, SW_SHOW);
  return true;
}

bool OpenFirstPage(HWND ownerWindow) {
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
