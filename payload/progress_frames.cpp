#include "payload/progress_frames.h"

#include <commctrl.h>

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
#include <cstdio>
#endif

#include "resources/resource_ids.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

DWORD TickClock() { return GetTickCount(); }

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
// The benchmark build only (bench/run.sh): the messages sent or posted to
// the page in the process so far, written to the file that
// VANTOREL_PAGE_MESSAGES_FILE names each time a call ends, so that the file
// holds the run's total.
unsigned long pageMessages = 0;
#endif

void CountMessage() {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  ++pageMessages;
#endif
}

// What the worker has handed over and the page has not shown yet. Written
// by the worker, read and cleared by the page, always under the lock.
struct PageFrame {
  char label[MAX_PATH];
  bool labelChanged;
  uint32_t filePosition;
  bool filePositionChanged;
  uint32_t filesDone;
  bool filesDoneChanged;
  bool noticePending;  // a notice is posted and the page has not answered it
};

PageFrame pageFrame;
CRITICAL_SECTION pageFrameLock;

// Made with the process, before WinMain and before any thread.
struct PageFrameLockMaker {
  PageFrameLockMaker() { InitializeCriticalSection(&pageFrameLock); }
} pageFrameLockMaker;

bool Changed(const FrameBar& bar) { return bar.set && !(bar.shown && bar.sent == bar.value); }

void HandBar(FrameBar* bar, uint32_t* value, bool* changed) {
  *value = bar->value;
  *changed = true;
  bar->sent = bar->value;
  bar->shown = true;
}

// Under the lock: puts what changed since the last hand-over into the page's
// frame. True when the page has something to show, from this call or an
// earlier one.
bool HandOver(ProgressFrames* frames) {
  if (frames->file != frames->labelFile) {
    CopyPath(pageFrame.label, frames->label);
    pageFrame.labelChanged = true;
    frames->labelFile = frames->file;
  }
  if (Changed(frames->filePosition))
    HandBar(&frames->filePosition, &pageFrame.filePosition, &pageFrame.filePositionChanged);
  if (Changed(frames->filesDone)) HandBar(&frames->filesDone, &pageFrame.filesDone, &pageFrame.filesDoneChanged);
  return pageFrame.labelChanged || pageFrame.filePositionChanged || pageFrame.filesDoneChanged;
}

}  // namespace

FrameClock g_frameClock = TickClock;

void BeginFrames(ProgressFrames* frames) {
  ZeroMemory(frames, sizeof *frames);
  frames->lastFrame = g_frameClock();
  // The call before ended with a flush, which the page has shown.
  EnterCriticalSection(&pageFrameLock);
  pageFrame.labelChanged = pageFrame.filePositionChanged = pageFrame.filesDoneChanged = false;
  pageFrame.noticePending = false;
  LeaveCriticalSection(&pageFrameLock);
}

void EndFrames(const ProgressFrames*) {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  char name[MAX_PATH];
  if (!GetEnvironmentVariable1251("VANTOREL_PAGE_MESSAGES_FILE", name, sizeof name)) return;
  HANDLE file = CreateFile1251(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  char count[32];
  int length = std::snprintf(count, sizeof count, "%lu\n", pageMessages);
  DWORD written = 0;
  WriteFile(file, count, DWORD(length), &written, NULL);
  CloseHandle(file);
#endif
}

void FrameFile(ProgressFrames* frames, const char* path) {
  CopyPath(frames->label, path);
  ++frames->file;
}

void FrameFilePosition(ProgressFrames* frames, uint32_t position) {
  frames->filePosition.value = position;
  frames->filePosition.set = true;
}

void FrameFilesDone(ProgressFrames* frames, uint32_t count) {
  frames->filesDone.value = count;
  frames->filesDone.set = true;
}

void TickFrames(ProgressFrames* frames) {
  DWORD now = g_frameClock();
  // Unsigned: right across GetTickCount's wrap.
  if (DWORD(now - frames->lastFrame) < kFrameMs) return;
  frames->lastFrame = now;
  if (!g_progressDlg) return;
  EnterCriticalSection(&pageFrameLock);
  // One notice at a time: the page shows the newest state when it answers,
  // however many frames came meanwhile.
  if (HandOver(frames) && !pageFrame.noticePending) {
    CountMessage();
    pageFrame.noticePending = PostMessageA(g_progressDlg, WM_COMMAND, ID_SHOW_PROGRESS, 0) != FALSE;
  }
  LeaveCriticalSection(&pageFrameLock);
}

void FlushFrames(ProgressFrames* frames) {
  if (!g_progressDlg) return;
  // A frame on its way is shown first, as it was handed over: the last one
  // is not merged into it.
  if (FrameNoticePending()) {
    CountMessage();
    SendMessageA(g_progressDlg, WM_COMMAND, ID_SHOW_PROGRESS, 0);
  }
  EnterCriticalSection(&pageFrameLock);
  bool unshown = HandOver(frames);
  LeaveCriticalSection(&pageFrameLock);
  if (!unshown) return;
  // Sent, not posted: the worker goes on only once the page shows it.
  CountMessage();
  SendMessageA(g_progressDlg, WM_COMMAND, ID_SHOW_PROGRESS, 0);
}

void ShowProgressFrame(HWND page) {
  PageFrame shown;
  EnterCriticalSection(&pageFrameLock);
  shown = pageFrame;
  pageFrame.labelChanged = pageFrame.filePositionChanged = pageFrame.filesDoneChanged = false;
  pageFrame.noticePending = false;
  LeaveCriticalSection(&pageFrameLock);
  if (shown.labelChanged) SetDlgItemText1251(page, IDC_PROGRESS_FILE_PATH, shown.label);
  if (shown.filePositionChanged) SendDlgItemMessageA(page, IDC_PROGRESS_FILE_BAR, PBM_SETPOS, shown.filePosition, 0);
  if (shown.filesDoneChanged) SendDlgItemMessageA(page, IDC_PROGRESS_FILES_BAR, PBM_SETPOS, shown.filesDone, 0);
}

bool FrameNoticePending() {
  EnterCriticalSection(&pageFrameLock);
  bool pending = pageFrame.noticePending;
  LeaveCriticalSection(&pageFrameLock);
  return pending;
}
