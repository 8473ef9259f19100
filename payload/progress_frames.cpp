#include "payload/progress_frames.h"

#include <commctrl.h>

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
#include <cstdio>
#endif

#include "shell/path_text.h"
#include "shell/state.h"

namespace {

DWORD TickClock() { return GetTickCount(); }

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
// The benchmark build only (bench/run.sh): the messages sent to the page in
// the process so far, written to the file that VANTOREL_PAGE_MESSAGES_FILE
// names each time a call ends, so that the file holds the run's total.
unsigned long pageMessages = 0;
#endif

}  // namespace

#ifdef VANTOREL_COUNT_PAGE_MESSAGES
ProgressFrames::~ProgressFrames() {
  char name[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("VANTOREL_PAGE_MESSAGES_FILE", name, sizeof name);
  if (length == 0 || length >= sizeof name) return;
  FILE* file = std::fopen(name, "w");
  if (!file) return;
  std::fprintf(file, "%lu\n", pageMessages);
  std::fclose(file);
}
#endif

FrameClock g_frameClock = TickClock;

ProgressFrames::ProgressFrames() : lastFrame_(g_frameClock()) { label_[0] = 0; }

void ProgressFrames::BeginFile(const char* path) {
  CopyPath(label_, path);
  ++file_;
}

void ProgressFrames::SetFilePosition(uint32_t position) {
  filePosition_.value = position;
  filePosition_.set = true;
}

void ProgressFrames::SetFilesDone(uint32_t count) {
  filesDone_.value = count;
  filesDone_.set = true;
}

void ProgressFrames::Tick() {
  DWORD now = g_frameClock();
  // Unsigned: right across GetTickCount's wrap.
  if (DWORD(now - lastFrame_) < kFrameMs) return;
  lastFrame_ = now;
  Flush();
}

void ProgressFrames::Flush() {
  if (file_ != labelFile_) {
    Send(1025, WM_SETTEXT, 0, (LPARAM)label_);
    labelFile_ = file_;
  }
  SendBar(1027, &filePosition_);
  SendBar(1021, &filesDone_);
}

void ProgressFrames::SendBar(int id, Bar* bar) {
  if (!bar->set || (bar->shown && bar->sent == bar->value)) return;
  Send(id, PBM_SETPOS, bar->value, 0);
  bar->sent = bar->value;
  bar->shown = true;
}

void ProgressFrames::Send(int id, UINT message, WPARAM wParam, LPARAM lParam) {
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  ++pageMessages;
#endif
  SendDlgItemMessageA(g_progressDlg, id, message, wParam, lParam);
}
