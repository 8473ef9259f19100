// The progress page at the screen's pace. Every send to the page is a
// synchronous cross-thread message that waits for a repaint, so the
// extraction keeps the newest state here and sends it at most once per
// frame, only what changed since the frame before; a screen shows about 30
// frames a second, and every update beyond that is drawn and thrown away.
// Flush makes the page exact where a person looks: before a pause, at a
// failure and at the end.
#pragma once

#include <windows.h>

#include <cstdint>

// The least time between two frames, in milliseconds: one of a screen
// drawn 30 times a second.
const DWORD kFrameMs = 33;

// The clock that decides when a frame is due: milliseconds that only move
// forward, read on the worker thread. GetTickCount by default (XP has no
// GetTickCount64; the difference of two readings is taken in 32 bits, which
// stays right across its wrap every 49.7 days). Unit tests replace it.
typedef DWORD (*FrameClock)();
extern FrameClock g_frameClock;

// What the page should show: label 1025 (the file being written), bar 1027
// (the position in it) and bar 1021 (the files finished in the run).
class ProgressFrames {
 public:
  ProgressFrames();  // the first frame is due one frame after this
#ifdef VANTOREL_COUNT_PAGE_MESSAGES
  ~ProgressFrames();  // the benchmark build's count, written out
#endif

  void BeginFile(const char* path);  // the label
  void SetFilePosition(uint32_t position);
  void SetFilesDone(uint32_t count);

  // After every piece: sends a frame when one is due.
  void Tick();
  // Sends what changed, now.
  void Flush();

 private:
  struct Bar {
    uint32_t value = 0;
    bool set = false;   // a value was given
    uint32_t sent = 0;
    bool shown = false;  // a value was sent
  };
  void SendBar(int id, Bar* bar);
  void Send(int id, UINT message, WPARAM wParam, LPARAM lParam);

  char label_[MAX_PATH];
  uint32_t file_ = 0;       // the files begun
  uint32_t labelFile_ = 0;  // the file whose label was sent last
  Bar filePosition_;
  Bar filesDone_;
  DWORD lastFrame_;
};
