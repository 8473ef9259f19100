// The last page: starts the worker, follows its progress, asks before a
// cancellation, reports the outcome, deletes what a failed run wrote and
// can start the installed application.
#include <windows.h>

#include "pages/pages.h"
#include "payload/worker.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/state.h"

namespace {

// Button 1028 means "cancel" until the page has handled the worker's
// completion, and "finish" after it. Keying it to the page's own knowledge
// rather than to the worker's running flag closes two gaps: a press before
// the new thread has set its flag, and one after the thread cleared it but
// before the completion (and its rollback) was handled. Either would have
// ended the process with files half written and nothing rolled back.
bool g_workerReported;

void StartWorker(HWND page) {
  HANDLE thread = CreateThread(NULL, 0, InstallWorker, NULL, 0, NULL);
  if (!thread) {
    g_workerReported = true;
    MessageBoxA(page, "Невозможно создать рабочий поток", kErrorCaption, MB_OK);
    SetDlgItemTextA(page, 1028, "Закрыть");
    return;
  }
  // The page never waits for the thread; it learns of its end only by
  // ID_WORKER_DONE.
  CloseHandle(thread);
}

void AskToCancel(HWND page) {
  g_pauseRequested = true;
  int answer = MessageBoxA(page, "Вы действительно хотите отменить распаковку?", "Установка Vantorel", MB_YESNO);
  g_pauseRequested = false;
  if (answer == IDYES) g_cancelRequested = true;
}

void Finish(HWND page) {
  if (g_workerSucceeded && SendDlgItemMessageA(page, 1022, BM_GETCHECK, 0, 0) == BST_CHECKED)
    StartProgram(page, g_installDir, "\\Vantorel.exe", "Не удалось запустить Vantorel.exe");
  SendMessageA(page, WM_CLOSE, 0, 0);
}

void RollBack() {
  for (int i = 0; i < g_extractedCount; ++i) DeleteFileA(g_extractedFiles[i]);
}

void WorkerDone(HWND page) {
  g_workerReported = true;
  if (g_workerSucceeded) {
    if (g_mode.runOnly)
      SendMessageA(page, WM_COMMAND, 1028, 0);
    else
      SetDlgItemTextA(page, 1028, "Готово");
    return;
  }
  if (!g_cancelRequested) {
    MessageBoxA(page, g_errorText, kErrorCaption, MB_OK);
    SetDlgItemTextA(page, 1028, "Закрыть");
  }
  RollBack();
  if (g_cancelRequested) SendMessageA(page, WM_CLOSE, 0, 0);
}

void InitPage(HWND page) {
  g_workerSucceeded = false;
  g_cancelRequested = false;
  g_pauseRequested = false;
  g_errorText[0] = 0;
  g_extractedCount = 0;
  g_workerReported = false;
  g_wndPos.RestorePlacement(page);
  g_progressDlg = page;
  if (g_mode.runOnly) EnableWindow(GetDlgItem(page, 1022), FALSE);
  SendDlgItemMessageA(page, 1022, BM_SETCHECK, BST_CHECKED, 0);
  SendMessageA(page, WM_COMMAND, ID_START_WORKER, 0);
}

}  // namespace

INT_PTR CALLBACK ProgressDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;
    case WM_CLOSE:
      ForwardClose(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_START_WORKER:
          StartWorker(page);
          return TRUE;
        case ID_WORKER_DONE:
          WorkerDone(page);
          return TRUE;
        case 1028:
          if (!g_workerReported)
            AskToCancel(page);
          else
            Finish(page);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
