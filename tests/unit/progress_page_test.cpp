// The progress page's button IDC_PROGRESS_BUTTON while a run is under way. It
// must mean "cancel" until the page has handled the worker's completion: a
// press in the moment after the worker thread is created (before it has run
// at all), or after the worker has cleared its running flag but before its
// completion (and with it the rollback) was handled, must ask the cancel
// question, never close the installer with files half written.
//
// The page is made from the installer's own template IDD_PROGRESS_PAGE and
// runs the real worker on the installer's own payload, in Repair mode (no
// shortcuts, no registry written) of an installation the test lays out: an
// uninstall entry that names the install folder, and a workpath file in it.
// The test's thread is the interface thread. The
// page procedure is wrapped so that a press can be placed at the exact
// moment: right after the worker thread was created, and right before the
// completion is handled.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "integration/installation_record.h"
#include "pages/pages.h"
#include "payload/workpath.h"
#include "resources/resource_ids.h"
#include "shell/dll_loading.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"
#include "tests/unit/scratch_folder.h"
#include "tests/support/dialogs.h"

namespace {

enum PressAt { kAfterWorkerCreated, kBeforeCompletionHandled, kNever };

PressAt g_pressAt;
// The page starts HeldWorker instead of the installer's worker.
bool g_startHeldWorker;
bool g_pressed;
bool g_ownerClosed;
// Files of the run that still existed when the close request came.
int g_filesLeftAtClose = -1;
std::vector<std::string> g_questions;
std::vector<std::string> g_errors;
// For each error box, the files of the run still there while it was open.
std::vector<int> g_filesLeftAtError;
// What HeldWorker saw the moment the pause was lifted, and what it did then.
bool g_heldWorkerSawCancel;
int g_filesFinishedAfterPause;
// Watchers that saw the pause lifted before the cancel was set.
std::atomic<int> g_watchersSawNoCancel;
std::atomic<bool> g_stopWatching;

std::string ControlText(HWND dialog, int id) { return CaptionOf(GetDlgItem(dialog, id)); }

int FilesLeft() {
  int left = 0;
  for (const RecordedFile& file : g_extractedFiles)
    if (GetFileAttributes1251(file.path.c_str()) != INVALID_FILE_ATTRIBUTES) ++left;
  return left;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    g_ownerClosed = true;
    g_filesLeftAtClose = FilesLeft();
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The extraction looks at the flags before every piece, pause first, then
// cancel. This looks without a break, as a worker between two pieces on a
// fast machine would: from the moment the question's pause is requested
// to the moment it is lifted, then at the cancel.
bool CancelSeenWhenPauseLifted() {
  while (!g_pauseRequested && !g_stopWatching) YieldProcessor();
  while (g_pauseRequested && !g_stopWatching) YieldProcessor();
  return g_cancelRequested;
}

// More eyes on the same moment: on a busy machine any one thread may be off
// its processor just then, and a window between the two writes would pass
// unseen.
DWORD WINAPI WatchFlags(LPVOID) {
  if (!CancelSeenWhenPauseLifted() && !g_stopWatching) ++g_watchersSawNoCancel;
  return 0;
}

// A worker held in the pause of the cancel question, one piece short of the
// end of its last file. The moment the pause is lifted it goes on: had the
// page lifted the pause before it set the cancel, the worker would write
// that last piece and finish the run after the answer "Да".
DWORD WINAPI HeldWorker(LPVOID) {
  g_heldWorkerSawCancel = CancelSeenWhenPauseLifted();
  if (!g_heldWorkerSawCancel) ++g_filesFinishedAfterPause;
  g_workerSucceeded = !g_heldWorkerSawCancel;
  SendMessageA(g_progressDlg, WM_COMMAND, ID_WORKER_DONE, 0);
  return 0;
}

INT_PTR CALLBACK WrappedProgressProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_START_WORKER && g_startHeldWorker) {
    // As the page would for its own worker: the run is under way.
    g_workerRunning = true;
    HANDLE worker = CreateThread(NULL, 0, HeldWorker, NULL, 0, NULL);
    EXPECT_TRUE(worker != NULL);
    if (worker) CloseHandle(worker);
    g_pressed = true;
    SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BUTTON, 0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == ID_START_WORKER && g_pressAt == kAfterWorkerCreated) {
    INT_PTR handled = ProgressDlgProc(page, message, wParam, lParam);
    g_pressed = true;
    SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BUTTON, 0);
    return handled;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == ID_WORKER_DONE && g_pressAt == kBeforeCompletionHandled) {
    // The worker has stored its result and waits in its completion send;
    // the run counts as under way until the page has handled it.
    EXPECT_TRUE(g_workerRunning);
    g_pressed = true;
    SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BUTTON, 0);
  }
  return ProgressDlgProc(page, message, wParam, lParam);
}

// Answers the page's message boxes from another thread: the cancel question
// with the given answer, an error with OK.
struct Answerer {
  int answer;
  volatile bool stop;
  HANDLE thread;
};

DWORD WINAPI AnswerBoxes(LPVOID parameter) {
  Answerer* answerer = static_cast<Answerer*>(parameter);
  DialogQuery query;
  query.process = GetCurrentProcessId();
  query.controlId = kMessageBoxTextId;
  HWND answered = NULL;
  while (!answerer->stop) {
    HWND box = FindVisibleDialog(query);
    // A box already answered may still be on its way out.
    if (box && box != answered) {
      std::string caption = CaptionOf(box);
      std::string text = CaptionOf(GetDlgItem(box, kMessageBoxTextId));
      if (caption == "Установка Vantorel") {
        g_questions.push_back(text);
        PostMessageA(box, WM_COMMAND, answerer->answer, 0);
      } else {
        g_errors.push_back(caption + ": " + text);
        g_filesLeftAtError.push_back(FilesLeft());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      answered = box;
    }
    Sleep(20);
  }
  return 0;
}

class ProgressPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(RegisterProgressBarClass());
    g_hInstance = GetModuleHandleA(NULL);
    g_mode = kModeRepair;
    scratch = ScratchFolderPath("progress");
    RemoveTree(scratch);
    ASSERT_TRUE(CreateDirectory1251(scratch.c_str(), NULL));
    CopyPath(g_installDir, (scratch + "\\install").c_str());
    CopyPath(g_workDir, (scratch + "\\work").c_str());
    ASSERT_TRUE(CreateDirectory1251(g_installDir, NULL));
    ASSERT_TRUE(CreateDirectory1251(g_workDir, NULL));
    // A Repair finds its installation still there when it begins.
    HKEY entry;
    // In the native view, where the record reads it (the flag is ignored
    // on a 32-bit system).
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx1251(HKEY_LOCAL_MACHINE, kUninstallKeyPath, 0,
                                                KEY_SET_VALUE | KEY_WOW64_64KEY, &entry, NULL));
    RegSetTextValue1251(entry, "InstallLocation", g_installDir);
    RegCloseKey(entry);
    ASSERT_TRUE(WriteWorkpathFile(g_installDir, g_workDir));
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = g_hInstance;
    windowClass.lpszClassName = "ProgressPageTestOwner";
    RegisterClassA(&windowClass);
    owner = CreateWindowA("ProgressPageTestOwner", "", 0, 0, 0, 0, 0, NULL, NULL, g_hInstance, NULL);
    ASSERT_TRUE(owner != NULL);
    g_pressed = false;
    g_ownerClosed = false;
    g_filesLeftAtClose = -1;
    g_questions.clear();
    g_errors.clear();
    g_filesLeftAtError.clear();
    g_startHeldWorker = false;
    g_heldWorkerSawCancel = false;
    g_filesFinishedAfterPause = 0;
  }

  void TearDown() override {
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKeyPath, KEY_WOW64_64KEY);
    answerer.stop = true;
    if (answerer.thread) {
      WaitForSingleObject(answerer.thread, 5000);
      CloseHandle(answerer.thread);
    }
    if (page) DestroyWindow(page);
    if (owner) DestroyWindow(owner);
    RemoveTree(scratch);
  }

  // A file where the work data's folder must go: the second container fails
  // after the first was written in full, so there is something to roll back.
  void BlockWorkData() {
    std::string blocker = std::string(g_workDir) + "\\workdir";
    HANDLE file = CreateFile1251(blocker.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    CloseHandle(file);
  }

  void Run(PressAt pressAt, int answer) {
    g_pressAt = pressAt;
    answerer.answer = answer;
    answerer.stop = false;
    answerer.thread = CreateThread(NULL, 0, AnswerBoxes, &answerer, 0, NULL);
    page = CreateDialogParam1251(g_hInstance, IDD_PROGRESS_PAGE, owner, WrappedProgressProc, 0);
    ASSERT_TRUE(page != NULL);
    // The interface thread's loop, until the page asks to close or the run
    // has been reported and the caption tells the outcome.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 120000 && !g_ownerClosed) {
      MSG msg;
      while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      std::string caption = ControlText(page, IDC_PROGRESS_BUTTON);
      if (caption == "Закрыть" || caption == "Готово") break;
      // Every change the worker makes reaches this thread as a message.
      MsgWaitForMultipleObjects(0, NULL, FALSE, 1000, QS_ALLINPUT);
    }
  }

  std::string scratch;
  HWND owner = NULL;
  HWND page = NULL;
  Answerer answerer = {IDNO, false, NULL};
};

const char kQuestion[] = "Вы действительно хотите отменить распаковку?";

TEST_F(ProgressPageTest, PressRightAfterWorkerCreatedAsksAndYesCancelsWithRollback) {
  Run(kAfterWorkerCreated, IDYES);
  ASSERT_TRUE(g_pressed);
  ASSERT_EQ(1u, g_questions.size()) << "the press did not ask the cancel question";
  EXPECT_EQ(kQuestion, g_questions[0]);
  // The cancellation ends in a close, but only after the rollback.
  EXPECT_TRUE(g_ownerClosed);
  EXPECT_EQ(0, g_filesLeftAtClose) << "the page closed with files of the run still on disk";
  EXPECT_TRUE(g_errors.empty()) << g_errors[0];
  EXPECT_TRUE(g_cancelRequested);
  EXPECT_FALSE(g_workerSucceeded);
}

TEST_F(ProgressPageTest, PressBetweenWorkerEndAndCompletionAsksInsteadOfClosing) {
  BlockWorkData();
  Run(kBeforeCompletionHandled, IDNO);
  ASSERT_TRUE(g_pressed);
  ASSERT_EQ(1u, g_questions.size()) << "the press did not ask the cancel question";
  EXPECT_FALSE(g_ownerClosed) << "the page closed before its rollback (" << g_filesLeftAtClose
                              << " files of the run left)";
  // The failed run is reported and rolled back as if nothing was pressed.
  ASSERT_EQ(1u, g_errors.size());
  EXPECT_EQ("Ошибка: Невозможно создать файл(ы) установки, возможно нет прав", g_errors[0]);
  EXPECT_FALSE(g_extractedFiles.empty());
  EXPECT_EQ(0, FilesLeft());
  EXPECT_EQ("Закрыть", ControlText(page, IDC_PROGRESS_BUTTON));
  // Only now does the button close the page.
  SendMessageA(page, WM_COMMAND, IDC_PROGRESS_BUTTON, 0);
  EXPECT_TRUE(g_ownerClosed);
}

TEST_F(ProgressPageTest, YesIsSetBeforeThePauseIsLifted) {
  g_startHeldWorker = true;
  g_stopWatching = false;
  g_watchersSawNoCancel = 0;
  std::vector<HANDLE> watchers;
  for (int i = 0; i < 4; ++i) watchers.push_back(CreateThread(NULL, 0, WatchFlags, NULL, 0, NULL));
  Run(kNever, IDYES);
  g_stopWatching = true;
  for (HANDLE watcher : watchers) {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watcher, 5000));
    CloseHandle(watcher);
  }
  EXPECT_EQ(0, g_watchersSawNoCancel) << "the pause was lifted before the cancel was set";
  ASSERT_TRUE(g_pressed);
  ASSERT_EQ(1u, g_questions.size()) << "the press did not ask the cancel question";
  EXPECT_TRUE(g_heldWorkerSawCancel) << "the worker went on from the pause before the cancel was set";
  EXPECT_EQ(0, g_filesFinishedAfterPause) << "a file was finished after the answer \"Да\"";
  // The cancelled run closes without a message and without "Готово".
  EXPECT_TRUE(g_ownerClosed);
  EXPECT_TRUE(g_errors.empty()) << g_errors[0];
}

// When the failure's message shows, the run is already undone: a process
// ended while the box is open leaves the machine as it was. The page behind
// it has its end: "Закрыть" (Enter's button), nothing to start, and a line
// that says the earlier installation is as it was.
TEST_F(ProgressPageTest, FailedRunIsUndoneBeforeItsMessage) {
  BlockWorkData();
  Run(kNever, IDOK);
  ASSERT_EQ(1u, g_errors.size());
  EXPECT_EQ("Ошибка: Невозможно создать файл(ы) установки, возможно нет прав", g_errors[0]);
  EXPECT_FALSE(g_extractedFiles.empty());
  EXPECT_EQ(0, g_filesLeftAtError[0]) << "files of the run were still there while the message was open";
  EXPECT_FALSE(g_ownerClosed);
  EXPECT_EQ("Закрыть", ControlText(page, IDC_PROGRESS_BUTTON));
  EXPECT_EQ(MAKELONG(IDC_PROGRESS_BUTTON, DC_HASDEFID), SendMessageA(page, DM_GETDEFID, 0, 0));
  EXPECT_EQ(BST_UNCHECKED, SendDlgItemMessageA(page, IDC_PROGRESS_START_APP, BM_GETCHECK, 0, 0));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_PROGRESS_START_APP)));
  EXPECT_EQ("Прежнее состояние восстановлено.", ControlText(page, IDC_PROGRESS_FILE_PATH));
}

}  // namespace
