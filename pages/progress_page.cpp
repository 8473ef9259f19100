// The last page: starts the worker, follows its progress, asks before a
// cancellation, reports the outcome, puts back what a failed run changed
// and can start the installed application.
#include <windows.h>

#include <cstdio>

#include "integration/installation_record.h"
#include "integration/registration.h"
#include "pages/pages.h"
#include "payload/payload_resources.h"
#include "payload/previous_files.h"
#include "payload/progress_frames.h"
#include "payload/run_journal.h"
#include "payload/worker.h"
#include "resources/resource_ids.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

const char kUserCopiesText[] =
    "Готово. Рабочие файлы, которые были изменены после установки, сохранены рядом с восстановленными:";

// The page's own knowledge of the run, which IDC_PROGRESS_BUTTON and a
// close request are keyed to. The worker's running flag alone would leave two
// gaps: a press before the new thread has set it, and one after the thread
// cleared it but before the completion (and its rollback) was handled.
// Either would have ended the process with files half written and nothing
// rolled back.
enum RunState {
  kWorking,    // the worker runs; the button and a close ask the cancel question
  kAsking,     // the question is open; another close changes nothing
  kReporting,  // the worker has ended; its error box is open
  kEnded,      // the end is handled, rollback included; a close ends the installer
};
RunState runState;
// The session ends: the run is cancelled without a question, and nothing
// may wait for the user or start a program any more.
bool sessionEnding;
// What a run that does not stand leaves: the installation there before it,
// or none.
bool overEarlierInstallation;

// The end's line on the page, where the files' paths stood.
const char kRestoredText[] = "Прежнее состояние восстановлено.";
const char kNothingInstalledText[] = "Ничего не установлено.";
const char kNotAllRestoredText[] = "Прежнее состояние восстановлено не полностью.";

void EndRun(RunState state) {
  runState = state;
  g_workerRunning = false;
}

// The run has ended: the one button says how to leave, and Enter presses it.
void ShowEnd(HWND page, const char* caption) {
  SetDlgItemText1251(page, IDC_PROGRESS_BUTTON, caption);
  SendMessageA(page, DM_SETDEFID, IDC_PROGRESS_BUTTON, 0);
  SendMessageA(page, WM_NEXTDLGCTL, (WPARAM)GetDlgItem(page, IDC_PROGRESS_BUTTON), TRUE);
}

// A run that did not stand has no program to start, and the page says what
// it left on the machine.
void ShowFailedEnd(HWND page, bool restored) {
  HWND startApp = GetDlgItem(page, IDC_PROGRESS_START_APP);
  SendMessageA(startApp, BM_SETCHECK, BST_UNCHECKED, 0);
  EnableWindow(startApp, FALSE);
  const char* line = !restored ? kNotAllRestoredText : overEarlierInstallation ? kRestoredText : kNothingInstalledText;
  SetDlgItemText1251(page, IDC_PROGRESS_FILE_PATH, line);
  ShowEnd(page, "Закрыть");
}

void StartWorker(HWND page) {
  // Set before the thread exists, so that a close request that reaches the
  // owner window at any time after this is taken for a cancel.
  g_workerRunning = true;
  // The thread that checked the payload runs it too: one thread fewer.
  if (RunOnPayloadCheckThread(InstallWorker)) return;
  HANDLE thread = CreateThread(NULL, 0, InstallWorker, NULL, 0, NULL);
  if (!thread) {
    EndRun(kEnded);
    ShowFailedEnd(page, true);
    MessageBox1251(page, "Невозможно создать рабочий поток", kErrorCaption, MB_OK);
    return;
  }
  // The page never waits for the thread; it learns of its end only by
  // ID_WORKER_DONE.
  CloseHandle(thread);
}

void AskToCancel(HWND page) {
  runState = kAsking;
  g_pauseRequested = true;
  int answer = MessageBox1251(page, "Вы действительно хотите отменить распаковку?", "Установка Vantorel", MB_YESNO);
  // The cancel before the pause is lifted: the worker wakes at once, and
  // would otherwise write its next piece, or finish the run, after "Да".
  if (answer == IDYES) g_cancelRequested = true;
  LiftPause();
  // The worker may have ended while the question was open; its end was
  // handled underneath.
  if (runState == kAsking) runState = kWorking;
}

void Finish(HWND page) {
  if (g_workerSucceeded && SendDlgItemMessageA(page, IDC_PROGRESS_START_APP, BM_GETCHECK, 0, 0) == BST_CHECKED)
    StartProgram(page, g_installDir, kProgramFileName, "Не удалось запустить Vantorel.exe");
  SendMessageA(page, WM_CLOSE, 0, 0);
}

// Names the files a rollback could not put back, also after a
// cancellation: the user must know which file the run has lost; only a
// session that is ending is not kept waiting for it.
void SayUnrestored(HWND page, const char* unrestored) {
  if (sessionEnding) return;
  char message[kErrorTextBytes + 100];
  std::snprintf(message, sizeof message, "Не удалось вернуть прежние файлы:\n%s", unrestored);
  MessageBox1251(page, message, kErrorCaption, MB_OK);
}

void WorkerDone(HWND page) {
  if (g_workerSucceeded) {
    EndRun(kEnded);
    if (sessionEnding) return;
    if (g_mode.runOnly) {
      SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BUTTON, 0);
      return;
    }
    ShowEnd(page, "Готово");
    // The run's last word: where the work files the user had changed are.
    if (UserCopies()[0]) {
      char note[kErrorTextBytes + 100];
      std::snprintf(note, sizeof note, "%s\n%s", kUserCopiesText, UserCopies());
      SetDlgItemText1251(page, IDC_PROGRESS_FILE_PATH, note);
    }
    return;
  }
  runState = kReporting;
  // Every file as it was before the run (the written ones deleted, the ones
  // they replaced renamed back) before anything waits for the user: a
  // process ended while a box is open leaves the machine as it was.
  // An Install or Repair is undone from its journal, registry and
  // shortcuts included; Run keeps none.
  char unrestored[kErrorTextBytes];
  bool restored = RunUnderWay() ? UndoRun(unrestored, sizeof unrestored) : RollBackFiles(unrestored, sizeof unrestored);
  ShowFailedEnd(page, restored);
  if (!g_cancelRequested && !sessionEnding) MessageBox1251(page, g_errorText, kErrorCaption, MB_OK);
  if (!restored) SayUnrestored(page, unrestored);
  EndRun(kEnded);
  if (g_cancelRequested) SendMessageA(page, WM_CLOSE, 0, 0);
}

// Vista and later show this while the session waits for the rollback; XP
// has no such call and simply waits.
void SayWhySessionWaits(HWND page) {
  typedef BOOL(WINAPI * BlockReasonFn)(HWND, LPCWSTR);
  BlockReasonFn create = (BlockReasonFn)(void*)GetProcAddress(GetModuleHandleA("user32.dll"),
                                                               "ShutdownBlockReasonCreate");
  if (create) create(page, L"Установка Vantorel отменяется: удаляются записанные файлы");
}

// The session ends while the run is under way: cancel it without a
// question and roll it back before the process is ended. The worker's
// messages are handled here, so its end and the rollback come in this
// loop; a cancelled run's end closes the page, which ends the process.
void EndRunForSession(HWND page) {
  if (runState == kEnded) return;
  sessionEnding = true;
  // A box of the run's end is open: the run was rolled back before it.
  if (runState == kReporting) return;
  g_cancelRequested = true;
  LiftPause();
  SayWhySessionWaits(page);
  MSG msg;
  while (runState != kEnded && GetMessageW(&msg, NULL, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void InitPage(HWND page) {
  g_workerSucceeded = false;
  g_cancelRequested = false;
  g_pauseRequested = false;
  g_errorText[0] = 0;
  g_extractedFiles.clear();
  runState = kWorking;
  sessionEnding = false;
  overEarlierInstallation = g_mode.repair || (g_mode.install && InstallationRegistered());
  g_wndPos.RestorePlacement(page);
  g_progressDlg = page;
  if (g_mode.runOnly) EnableWindow(GetDlgItem(page, IDC_PROGRESS_START_APP), FALSE);
  SendDlgItemMessageA(page, IDC_PROGRESS_START_APP, BM_SETCHECK, BST_CHECKED, 0);
  // Posted: the worker starts once the page is shown and the pages left
  // behind are gone, not while it is being made.
  PostMessageA(page, WM_COMMAND, ID_START_WORKER, 0);
}

}  // namespace

INT_PTR CALLBACK ProgressDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      InitPage(page);
      return TRUE;
    case WM_CLOSE:
      // A close while the run works is a cancel; while a box of this page
      // is open it waits for that box's answer.
      if (runState == kWorking)
        AskToCancel(page);
      else if (runState == kEnded)
        ForwardClose(page);
      return TRUE;
    case WM_QUERYENDSESSION:
    case WM_ENDSESSION:
      if (message == WM_QUERYENDSESSION || wParam) EndRunForSession(page);
      SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_START_WORKER:
          StartWorker(page);
          return TRUE;
        case ID_SHOW_PROGRESS:
          ShowProgressFrame(page);
          return TRUE;
        case ID_WORKER_DONE:
          WorkerDone(page);
          return TRUE;
        case IDC_PROGRESS_BUTTON:
          if (runState == kWorking)
            AskToCancel(page);
          else if (runState == kEnded)
            Finish(page);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
