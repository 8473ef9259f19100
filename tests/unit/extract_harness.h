// The bench for ExtractContainer: a real dialog with the progress page's
// three controls, owned by the test's thread (the interface thread), which
// shows the frames the worker hands over as the progress page does and
// records every PBM_SETPOS and WM_SETTEXT that reaches its controls, while
// the extraction runs on a worker thread, as in the installer.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The tests' texts are 1251, as the installer's: they reach the system
// through the installer's boundary, the same under any ANSI code page.
#include "shell/platform_text.h"
#include "tests/support/machine.h"
#include "tests/support/wide_text.h"

// One message that reached a control of the dialog.
struct ControlEvent {
  int control;       // IDC_PROGRESS_FILES_BAR, IDC_PROGRESS_FILE_PATH or IDC_PROGRESS_FILE_BAR
  uint32_t value;    // PBM_SETPOS: the position sent
  std::string text;  // WM_SETTEXT: the text sent
  uint32_t reading;  // the frame clock's readings before it (see UseFrameClock)
};

// The frame clock (payload/progress_frames.h) as the tests have it: it
// counts its readings, and a frame falls due at every `every`-th one
// (0: never, so the page hears only what the extraction flushes). The
// extraction reads it once when a call starts and once after every piece,
// so reading 1 + p follows the call's piece p. ExtractTest sets every
// reading due, so that the page hears every change, as a slow clock would
// never let it. The worker does not wait for the page's frames; inStep
// makes the clock wait, before it counts a reading, until the page has
// shown the frame handed over before, so that each frame shows where the
// run stood when it was due. With inStep false the worker runs ahead of
// the page, as with the real clock.
void UseFrameClock(uint32_t every, bool inStep = true);
uint32_t FrameClockReadings();
// Called on the worker thread at every reading of the clock, with its
// number, before the worker goes on: where a test acts at an exact point
// of the run (a pause or cancel asked after piece p acts at reading 1 + p,
// before piece p + 1). UseFrameClock clears it.
void AtFrameClockReading(std::function<void(uint32_t)> action);

// What the controls received for one file: everything from the label that
// names it up to the label of the next file.
struct FileEvents {
  std::string label;
  std::vector<uint32_t> filePositions;  // IDC_PROGRESS_FILE_BAR
  std::vector<uint32_t> runPositions;   // IDC_PROGRESS_FILES_BAR
};

std::vector<FileEvents> GroupByFile(const std::vector<ControlEvent>& events);
// Every position sent to one bar, in order.
std::vector<uint32_t> PositionsOf(const std::vector<ControlEvent>& events, int control);
std::string Describe(const std::vector<uint32_t>& positions);

// The stand-in for IDD_PROGRESS_PAGE in extract_dialog.rc. Create() makes
// it, subclasses its controls and points g_progressDlg at it.
class RecordingDialog {
 public:
  bool Create();
  void Destroy();
  HWND Window() const { return dialog_; }

  std::vector<ControlEvent> events;

 private:
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
  HWND dialog_ = NULL;
};

// One call of ExtractContainer on a worker thread. The container is given
// to it as the installer's mapped resource is: in read-only pages, with
// nothing mapped after its last byte, so a write into it or a read past it
// stops the test.
class ExtractRun {
 public:
  ~ExtractRun();
  // With a go event the worker waits for it before it calls ExtractContainer.
  void Start(const std::vector<unsigned char>& container, uint32_t count, const std::string& target,
             int progressBase, bool shared, HANDLE go = NULL);
  // Handles this thread's messages (and so the worker's sends) until the
  // worker ends or the time is up; true when it ended.
  bool PumpUntilDone(DWORD milliseconds);
  void PumpFor(DWORD milliseconds);
  // Handles messages until the condition holds; false if it never did.
  bool PumpUntil(const std::function<bool()>& condition, DWORD milliseconds);
  bool Done() const;
  bool Result() const { return result_; }

 private:
  static DWORD WINAPI Main(LPVOID self);
  HANDLE thread_ = NULL;
  void* pages_ = nullptr;
  const void* container_ = nullptr;
  uint32_t count_ = 0;
  std::string target_;
  int base_ = 0;
  bool shared_ = false;
  HANDLE go_ = NULL;
  bool result_ = false;
};

// Runs one call to its end with the messages handled; its result.
bool RunExtract(const std::vector<unsigned char>& container, uint32_t count, const std::string& target,
                int progressBase = 0, bool shared = false);

// Files and folders.
std::string TempFolder();  // GetTempPathA without its trailing backslash
bool MakeFolder(const std::string& path);
bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes);
bool PathExists(const std::string& path);
int64_t SizeOnDisk(const std::string& path);  // -1 when there is no such file
::testing::AssertionResult FileHolds(const std::string& path, const std::vector<unsigned char>& expected);

// The error text before a run; a run that succeeds leaves it as it is.
extern const char kUntouchedErrorText[];

// Puts the shared state into what the progress page leaves before a run,
// with a sentinel in the error text.
void ResetExtractionState();

// The record (g_extractedFiles) holds exactly these paths, in this order.
::testing::AssertionResult RecordHolds(const std::vector<std::string>& paths);

// Every test gets a fresh dialog, fresh shared state and its own scratch
// folder (removed afterwards).
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  RecordingDialog dialog;
  std::string scratch;  // no trailing backslash; its last name is Cyrillic

 private:
  DWORD (*saved_clock_)() = nullptr;
};
