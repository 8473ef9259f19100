/*
 * Runs an extraction on a worker thread under the tests' control and records what it sends to the
 * progress page. ExtractTest::SetUp resets the shared globals, installs a counting clock and
 * creates a hidden-in-tests dialog whose three progress controls are subclassed. ExtractRun then
 * calls ExtractContainer on its own thread, while the test's thread pumps messages, because the
 * worker's sends to the dialog are answered there. Positions and labels collect in the dialog's
 * events, which GroupByFile and PositionsOf sort for the assertions. The file helpers compare what
 * reached the disk, and RecordHolds compares the run's record.
 */
#include "tests/unit/extract_harness.h"

#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <sstream>

#include "payload/extract.h"
#include "payload/progress_frames.h"
#include "resources/resource_ids.h"
#include "shell/messages.h"
#include "shell/state.h"

// ResetExtractionState puts this into g_errorText, so a run that sets no text of its own can be
// told from one that does.
const char kUntouchedErrorText[] = "#untouched#";

namespace {

// ControlProc is a plain window procedure with no object passed to it, so it finds the recorder
// here. Only one dialog can record at a time.
RecordingDialog* g_recording = nullptr;

// Read on the worker, and in events on the interface thread while the
// worker waits for its send.
std::atomic<uint32_t> clockReadings(0);
std::atomic<uint32_t> clockDueEvery(1);
std::atomic<bool> clockInStep(true);

// Not atomic, unlike its neighbours: set it only while no run is reading the clock.
std::function<void(uint32_t)> clockAction;
// The dialog is showing a frame.
std::atomic<bool> showingFrame(false);

// The worker does not wait for the page's frames; this clock makes it, so
// that every frame shows exactly where the run stood when it was due: the
// worker reads the clock only once the page has shown the frame before.
// Reading r + 1 comes after the next piece, before anything more is handed
// over, so the page shows frame r while the count still says r.
DWORD CountingClock() {
  // The wait is bounded at 20 seconds, so a page that never shows its frame makes a test fail
  // rather than hang. The unsigned subtraction stays right when the tick count wraps.
  DWORD start = GetTickCount();
  while (clockInStep && (FrameNoticePending() || showingFrame) && GetTickCount() - start < 20000) Sleep(1);
  uint32_t reading = ++clockReadings;
  if (clockAction) clockAction(reading);
  uint32_t every = clockDueEvery;
  // Integer division comes first, so time moves in whole frames. With every = 3, readings 1 and 2
  // give 0, readings 3 to 5 give kFrameMs and reading 6 gives twice that. With every = 0 time
  // stands still.
  return every == 0 ? 0 : reading / every * kFrameMs;
}

// The progress page's part in the frames: it shows each one it is told of.
INT_PTR CALLBACK QuietDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == ID_SHOW_PROGRESS) {
    // Set before the notice is taken, so that the clock never finds both
    // the notice answered and the frame not yet shown.
    showingFrame = true;
    ShowProgressFrame(dialog);
    showingFrame = false;
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

std::string RootScratch() {
  return TempFolder() + "\\vx_extract_" + std::to_string(GetCurrentProcessId());
}

}  // namespace

// Starts the count again from zero and drops any earlier action, so it must come before
// AtFrameClockReading and before the run starts.
void UseFrameClock(uint32_t every, bool inStep) {
  clockDueEvery = every;
  clockInStep = inStep;
  clockReadings = 0;
  clockAction = nullptr;
  g_frameClock = CountingClock;
}

// The action runs on the thread that reads the clock, after the count has gone up and before the
// time is returned. A test can thus act at an exact point of the run.
void AtFrameClockReading(std::function<void(uint32_t)> action) { clockAction = action; }

uint32_t FrameClockReadings() { return clockReadings; }

// A label opens a new group, and the positions after it belong to that group. Label A, file bar
// 500, files bar 1, label B give two groups: A with 500 and 1, and B with no positions.
std::vector<FileEvents> GroupByFile(const std::vector<ControlEvent>& events) {
  std::vector<FileEvents> files;
  for (const ControlEvent& event : events) {
    if (event.control == IDC_PROGRESS_FILE_PATH) {
      files.push_back(FileEvents());
      files.back().label = event.text;
      continue;
    }
    // Anything before the first label is kept under an empty label, so that
    // a stray position shows up as a file of its own.
    if (files.empty()) files.push_back(FileEvents());
    (event.control == IDC_PROGRESS_FILE_BAR ? files.back().filePositions : files.back().runPositions)
        .push_back(event.value);
  }
  return files;
}

std::vector<uint32_t> PositionsOf(const std::vector<ControlEvent>& events, int control) {
  std::vector<uint32_t> positions;
  for (const ControlEvent& event : events)
    if (event.control == control) positions.push_back(event.value);
  return positions;
}

std::string Describe(const std::vector<uint32_t>& positions) {
  std::ostringstream out;
  out << positions.size() << " position(s):";
  size_t shown = 0;
  for (uint32_t position : positions) {
    // Keeps a failure message readable: the first 24 positions are printed and the rest become
    // dots, while the count in front still covers them all.
    if (++shown > 24) {
      out << " ...";
      break;
    }
    out << ' ' << position;
  }
  return out.str();
}

bool RecordingDialog::Create() {
  INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);
  // Unicode windows, as the installer's pages are: a label sent in 1251
  // arrives as the letters meant under any code page.
  dialog_ = CreateDialogParam1251(GetModuleHandleA(NULL), IDD_PROGRESS_PAGE, NULL, QuietDlgProc, 0);
  if (!dialog_) return false;
  const int controls[] = {IDC_PROGRESS_FILES_BAR, IDC_PROGRESS_FILE_PATH, IDC_PROGRESS_FILE_BAR};
  for (int id : controls) {
    HWND control = GetDlgItem(dialog_, id);
    if (!control) return false;
    // ControlProc passes every message on to the procedure stored in the control's user data, so
    // the two calls belong together.
    LONG_PTR original = SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)ControlProc);
    SetWindowLongPtrW(control, GWLP_USERDATA, original);
  }
  // The ranges that the installation worker gives the bars.
  SendDlgItemMessageA(dialog_, IDC_PROGRESS_FILES_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 2000));
  SendDlgItemMessageA(dialog_, IDC_PROGRESS_FILE_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 1000));
  // Recording begins only here, after the controls are set up, so events start empty of the
  // dialog's own preparation.
  g_recording = this;
  g_progressDlg = dialog_;
  return true;
}

// The globals are cleared before the window goes, so nothing sent during its destruction is
// recorded. The comparisons leave another dialog's registration alone, and a second call does
// nothing.
void RecordingDialog::Destroy() {
  if (g_recording == this) g_recording = nullptr;
  if (g_progressDlg == dialog_) g_progressDlg = NULL;
  if (dialog_) DestroyWindow(dialog_);
  dialog_ = NULL;
}

// Windows runs this on the thread that owns the control even when the worker sends the message, so
// events is appended to on one thread. The message is recorded first and then handled as usual.
LRESULT CALLBACK RecordingDialog::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC original = (WNDPROC)GetWindowLongPtrW(control, GWLP_USERDATA);
  RecordingDialog* recording = g_recording;
  if (recording && (message == PBM_SETPOS || message == WM_SETTEXT)) {
    ControlEvent event;
    event.control = GetDlgCtrlID(control);
    event.value = message == PBM_SETPOS ? uint32_t(wParam) : 0;
    if (message == WM_SETTEXT && lParam) event.text = WideToText((const wchar_t*)lParam);
    event.reading = clockReadings;
    recording->events.push_back(event);
  }
  return CallWindowProcW(original, control, message, wParam, lParam);
}

ExtractRun::~ExtractRun() {
  if (thread_) {
    if (!Done()) {
      // A run that a failed test left waiting: let it end before its
      // container and the dialog go away.
      g_cancelRequested = true;
      LiftPause();
      // The thread reads the container's pages and this object, so a run that ignores the cancel
      // is ended by force before either is released.
      if (!PumpUntilDone(15000)) TerminateThread(thread_, 1);
    }
    CloseHandle(thread_);
  }
  if (pages_) VirtualFree(pages_, 0, MEM_RELEASE);
}

void ExtractRun::Start(const std::vector<unsigned char>& container, uint32_t count, const std::string& target,
                       int progressBase, bool shared, HANDLE go) {
  // The container is placed so that its last byte is the last readable one. For 5000 bytes, 8192
  // are committed and 12288 reserved; the copy starts at offset 3192 and ends at 8192, where the
  // uncommitted page makes any read past the end fault. An empty container fails the commit
  // assertion.
  const size_t page = 4096;
  size_t readable = (container.size() + page - 1) / page * page;
  pages_ = VirtualAlloc(NULL, readable + page, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_TRUE(pages_ != NULL);
  ASSERT_TRUE(VirtualAlloc(pages_, readable, MEM_COMMIT, PAGE_READWRITE) != NULL);
  unsigned char* first = static_cast<unsigned char*>(pages_) + readable - container.size();
  std::memcpy(first, container.data(), container.size());
  DWORD old = 0;
  // Read-only from here on, so an extraction that wrote into its input would fault as well.
  ASSERT_TRUE(VirtualProtect(pages_, readable, PAGE_READONLY, &old));
  container_ = first;
  go_ = go;
  count_ = count;
  target_ = target;
  base_ = progressBase;
  shared_ = shared;
  // Comes last, since the thread may read the fields above as soon as it exists.
  thread_ = CreateThread(NULL, 0, Main, this, 0, NULL);
}

DWORD WINAPI ExtractRun::Main(LPVOID self) {
  ExtractRun* run = static_cast<ExtractRun*>(self);
  if (run->go_) WaitForSingleObject(run->go_, INFINITE);
  run->result_ = ExtractContainer(run->container_, run->count_, run->target_.c_str(), run->base_, run->shared_);
  return 0;
}

bool ExtractRun::Done() const {
  return thread_ && WaitForSingleObject(thread_, 0) == WAIT_OBJECT_0;
}

// Waits for the thread and for messages at once; a plain wait would deadlock with a worker whose
// send needs this thread. False means that the time ran out or that no thread was started.
bool ExtractRun::PumpUntilDone(DWORD milliseconds) {
  if (!thread_) return false;
  DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    DWORD left = spent >= milliseconds ? 0 : milliseconds - spent;
    DWORD woken = MsgWaitForMultipleObjects(1, &thread_, FALSE, left, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return true;
    MSG message;
    // The queue is emptied completely, because MsgWaitForMultipleObjects does not wake again for
    // messages that an earlier peek has already seen.
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (woken == WAIT_TIMEOUT) return Done();
  }
}

// Spends the whole time even if the run ends meanwhile.
void ExtractRun::PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    if (spent >= milliseconds) return;
    MsgWaitForMultipleObjects(0, NULL, FALSE, milliseconds - spent, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, NULL, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

// The condition is tested before the clock, so one that already holds succeeds even with a time of
// 0. Between tests, messages are pumped for about 10 ms.
bool ExtractRun::PumpUntil(const std::function<bool()>& condition, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start >= milliseconds) return false;
    PumpFor(10);
  }
  return true;
}

bool RunExtract(const std::vector<unsigned char>& container, uint32_t count, const std::string& target,
                int progressBase, bool shared) {
  ExtractRun run;
  run.Start(container, count, target, progressBase, shared);
  bool ended = run.PumpUntilDone(120000);
  EXPECT_TRUE(ended) << "the extraction into " << target << " did not end within two minutes";
  // The result is read only once the thread has ended. Otherwise the destructor of run cancels it.
  return ended && run.Result();
}

std::string TempFolder() {
  char path[MAX_PATH] = "";
  DWORD length = GetTempPath1251(MAX_PATH, path);
  while (length > 0 && path[length - 1] == '\\') path[--length] = 0;
  return path;
}

// Makes one level only, so the parent must exist. A name already taken counts as success, even if
// a file holds it.
bool MakeFolder(const std::string& path) {
  return CreateDirectory1251(path.c_str(), NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // An empty vector writes nothing and leaves a file of zero length; written stays 0 and matches
  // its size.
  BOOL ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, NULL);
  CloseHandle(file);
  return ok && written == bytes.size();
}

bool ReadBytes(const std::string& path, std::vector<unsigned char>* bytes) {
  HANDLE file = CreateFile1251(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  bytes->clear();
  unsigned char chunk[65536];
  DWORD got = 0;
  bool ok = true;
  // At the end of the file ReadFile succeeds with 0 bytes, which ends the loop with ok still true;
  // a failed read ends it with ok false.
  while ((ok = ReadFile(file, chunk, sizeof chunk, &got, NULL) != FALSE) && got > 0)
    bytes->insert(bytes->end(), chunk, chunk + got);
  CloseHandle(file);
  return ok;
}

bool PathExists(const std::string& path) {
  return GetFileAttributes1251(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives -1 for a missing path or a folder, which keeps both apart from an empty file's 0.
int64_t SizeOnDisk(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesEx1251(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -1;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

::testing::AssertionResult FileHolds(const std::string& path, const std::vector<unsigned char>& expected) {
  std::vector<unsigned char> actual;
  if (!ReadBytes(path, &actual))
    return ::testing::AssertionFailure() << path << " cannot be read, error " << GetLastError();
  // The shared length is compared first, so a wrong byte is reported by its position before any
  // difference in size.
  size_t common = actual.size() < expected.size() ? actual.size() : expected.size();
  for (size_t i = 0; i < common; ++i)
    if (actual[i] != expected[i])
      return ::testing::AssertionFailure() << path << ": byte " << i << " is " << int(actual[i]) << ", expected "
                                           << int(expected[i]);
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << path << " holds " << actual.size() << " bytes, expected "
                                         << expected.size();
  return ::testing::AssertionSuccess();
}

void ResetExtractionState() {
  g_pauseRequested = false;
  g_cancelRequested = false;
  // Clearing keeps the vector's capacity; a test that needs the memory given back must swap the
  // vector away itself.
  g_extractedFiles.clear();
  std::memset(g_errorText, 0, sizeof g_errorText);
  std::strcpy(g_errorText, kUntouchedErrorText);
}

::testing::AssertionResult RecordHolds(const std::vector<std::string>& paths) {
  if (g_extractedFiles.size() != paths.size())
    return ::testing::AssertionFailure() << "the record holds " << g_extractedFiles.size() << " file(s), expected "
                                         << paths.size();
  // Order counts: the record must list the files in the sequence given.
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i] != g_extractedFiles[i].path)
      return ::testing::AssertionFailure() << "record " << i << " is \"" << g_extractedFiles[i].path
                                           << "\", expected \"" << paths[i] << "\"";
  return ::testing::AssertionSuccess();
}

void ExtractTest::SetUp() {
  ResetExtractionState();
  // Saved before UseFrameClock replaces it, so that TearDown can put it back.
  saved_clock_ = g_frameClock;
  UseFrameClock(1);
  ASSERT_TRUE(dialog.Create()) << "the recording dialog cannot be made, error " << GetLastError();
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Parameterized test names contain slashes, which would be read as folder separators in the
  // path.
  for (char& c : name)
    if (c == '/') c = '_';
  ASSERT_TRUE(MakeFolder(RootScratch()));
  // In Cyrillic, so that every case also shows that names reach the disk
  // as the letters meant, whatever the ANSI code page.
  scratch = RootScratch() + "\\" + name + "_Папка";
  RemoveTree(scratch);
  ASSERT_TRUE(MakeFolder(scratch)) << scratch;
}

void ExtractTest::TearDown() {
  g_frameClock = saved_clock_;
  dialog.Destroy();
  RemoveTree(scratch);
  RemoveDirectory1251(RootScratch().c_str());  // only once it is empty
  ResetExtractionState();
}
