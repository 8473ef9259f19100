// Extraction benchmark: the installer's own progress page (IDD_PROGRESS_PAGE
// with ProgressDlgProc), its worker (InstallWorker) and ExtractContainer write
// the payload carried in this program's resources, which are the
// installer's (resources/installer.rc is compiled in). Printed beside it:
// the same bytes written with one WriteFile per file, and what the page's
// messages cost.
//
//   vbench_extract TARGET [RUNS]
//
// Every run measures four ways, in a balanced order, each into the emptied
// folders TARGET\app (resource 109) and TARGET\work (resource 110):
//   page    as in the installer: the worker thread sends every control
//           message across threads to the page, whose thread runs the one
//           message loop;
//   inline  the same worker called on the page's own thread, so that every
//           control message is a plain call: the run without round trips;
//   nopage  the same worker with no page at all (g_progressDlg NULL, so
//           SendDlgItemMessageA returns at once): the extraction's own work,
//           its stream, copies and per-piece checks;
//   floor   WriteContainerWhole from the same memory.
// The worker runs in Run mode: both containers and the workpath file, but
// no shortcuts, no registry entries, no run lock and no run journal (a
// Repair now asks for a registered installation; the journal's cost is in
// the whole Install's figures of bench/run.sh). The page's start of the
// program at the end is switched off.
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/floor_write.h"
#include "pages/pages.h"
#include "payload/container_format.h"
#include "payload/worker.h"
#include "resources/resource_ids.h"
#include "shell/dll_loading.h"
#include "shell/messages.h"
#include "shell/path_text.h"
#include "shell/state.h"
#include "tests/support/machine.h"

namespace {

// ------------------------------------------------------------ time

double g_ticksPerMs;

LONGLONG Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t.QuadPart;
}

double Ms(LONGLONG ticks) { return ticks / g_ticksPerMs; }

// User plus kernel time of the whole process (both threads), in ms.
double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  ULARGE_INTEGER k = {{kernel.dwLowDateTime, kernel.dwHighDateTime}};
  ULARGE_INTEGER u = {{user.dwLowDateTime, user.dwHighDateTime}};
  return (k.QuadPart + u.QuadPart) / 10000.0;
}

// ------------------------------------------------------------ counting the page's messages

// What the worker and the extraction send to the page's controls, each
// counted with the time that the page's thread spent handling it.
struct Tally {
  long count;
  LONGLONG ticks;
};

struct PageTallies {
  Tally pathText;     // WM_SETTEXT: the file's path
  Tally fileBarPos;   // PBM_SETPOS: progress within the file
  Tally filesBarPos;  // PBM_SETPOS: files finished
  Tally setup;     // PBM_SETRANGE, PBM_SETSTEP of both bars
  // WM_PAINT of the bars and the label, never sent by the worker: within the
  // handling of one of its messages (a bar repaints itself inside
  // PBM_SETPOS under Wine), or from the message loop in between.
  Tally paintsWithin;
  Tally paintsBetween;

  long Messages() const { return pathText.count + fileBarPos.count + filesBarPos.count + setup.count; }
  LONGLONG MessageTicks() const { return pathText.ticks + fileBarPos.ticks + filesBarPos.ticks + setup.ticks; }
};

PageTallies g_tallies;
int g_handling;  // a counted message of the worker is being handled

struct Watched {
  int id;
  HWND control;
  WNDPROC original;
};

Watched g_watched[3] = {
    {IDC_PROGRESS_FILE_PATH, NULL, NULL}, {IDC_PROGRESS_FILE_BAR, NULL, NULL}, {IDC_PROGRESS_FILES_BAR, NULL, NULL}};

Tally* Classify(int id, UINT message) {
  if (message == WM_PAINT) return g_handling ? &g_tallies.paintsWithin : &g_tallies.paintsBetween;
  if (id == IDC_PROGRESS_FILE_PATH) return message == WM_SETTEXT ? &g_tallies.pathText : NULL;
  if (message == PBM_SETPOS) return id == IDC_PROGRESS_FILE_BAR ? &g_tallies.fileBarPos : &g_tallies.filesBarPos;
  if (message == PBM_SETRANGE || message == PBM_SETSTEP) return &g_tallies.setup;
  return NULL;
}

LRESULT CALLBACK CountingProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  Watched* watched = NULL;
  for (Watched& w : g_watched)
    if (w.control == control) watched = &w;
  if (!watched) return DefWindowProcA(control, message, wParam, lParam);
  Tally* tally = Classify(watched->id, message);
  if (!tally) return CallWindowProcA(watched->original, control, message, wParam, lParam);
  bool paint = message == WM_PAINT;
  if (!paint) ++g_handling;
  LONGLONG start = Now();
  LRESULT result = CallWindowProcA(watched->original, control, message, wParam, lParam);
  tally->ticks += Now() - start;
  if (!paint) --g_handling;
  ++tally->count;
  return result;
}

void WatchControls(HWND page) {
  for (Watched& w : g_watched) {
    w.control = GetDlgItem(page, w.id);
    w.original = (WNDPROC)SetWindowLongPtrA(w.control, GWLP_WNDPROC, (LONG_PTR)CountingProc);
  }
}

// ------------------------------------------------------------ the page

// How the page is used by the run being measured.
enum PageUse { kRealWorker, kNoWorker };
PageUse g_pageUse;
bool g_runFailed;

// Wraps the installer's ProgressDlgProc: the counters go onto the controls
// before the page starts its worker, and the loop of the benchmark ends
// once the page has handled the worker's completion. A failed run would
// open the page's error box, which nobody here could close: it is reported
// and the page is not asked.
const UINT kQuitLoop = WM_APP + 1;

INT_PTR CALLBACK BenchDlgProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    WatchControls(page);
    if (g_pageUse == kNoWorker) return TRUE;
  }
  if (message == kQuitLoop) {
    PostQuitMessage(0);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == ID_WORKER_DONE) {
    if (!g_workerSucceeded) {
      g_runFailed = true;
      fprintf(stderr, "vbench_extract: the run failed (error text in code page 1251: %s)\n", g_errorText);
      PostQuitMessage(1);
      return TRUE;
    }
    // Run ends by starting the program it wrote, which here is only data.
    SendDlgItemMessageA(page, IDC_PROGRESS_START_APP, BM_SETCHECK, BST_UNCHECKED, 0);
    INT_PTR handled = ProgressDlgProc(page, message, wParam, lParam);
    if (g_pageUse == kRealWorker) PostQuitMessage(0);
    return handled;
  }
  return ProgressDlgProc(page, message, wParam, lParam);
}

HWND OpenPage(PageUse use) {
  g_pageUse = use;
  HWND page = CreateDialogParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_PROGRESS_PAGE), NULL, BenchDlgProc, 0);
  if (!page) {
    fprintf(stderr, "vbench_extract: cannot create the progress page (error %lu)\n", GetLastError());
    exit(1);
  }
  // The page that opens the progress page shows it right after creating it.
  ShowWindow(page, SW_SHOW);
  return page;
}

// The installer's message loop, until the page posts the end.
void RunMessageLoop() {
  MSG msg;
  while (GetMessageA(&msg, NULL, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// ------------------------------------------------------------ the payload and the folders

struct Payload {
  const void* program;
  const void* work;
  uint64_t bytes;
  uint32_t files;
};

const void* Container(int id) {
  HRSRC resource = FindResourceA(NULL, MAKEINTRESOURCEA(id), "Binary");
  HGLOBAL loaded = resource ? LoadResource(NULL, resource) : NULL;
  const void* data = loaded ? LockResource(loaded) : NULL;
  if (!data) {
    fprintf(stderr, "vbench_extract: resource %d is missing\n", id);
    exit(1);
  }
  return data;
}

uint64_t ContainerBytes(const void* container) {
  uint64_t bytes = 0;
  for (uint32_t i = 0; i < PayloadCount(container); ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    bytes += entry.size;
  }
  return bytes;
}

// The resources are mapped from the exe; every page is touched once before
// any run, so that no way of writing pays the first reads for another.
void Touch(const void* container) {
  uint64_t length = PayloadDataOffset(PayloadCount(container)) + ContainerBytes(container);
  volatile unsigned char sum = 0;
  const unsigned char* p = static_cast<const unsigned char*>(container);
  for (uint64_t i = 0; i < length; i += 4096) sum += p[i];
}

// Every file of the container is on disk with exactly its bytes.
bool Verify(const void* container, const std::string& target, const char* way) {
  uint32_t count = PayloadCount(container);
  const unsigned char* data = static_cast<const unsigned char*>(container) + PayloadDataOffset(count);
  std::vector<unsigned char> back;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    std::string path = target + entry.relativeDir + PayloadFileName(entry);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    DWORD length = file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, NULL);
    back.assign(length + 1, 0);
    DWORD read = 0;
    if (file != INVALID_HANDLE_VALUE) {
      ReadFile(file, back.data(), length + 1, &read, NULL);
      CloseHandle(file);
    }
    if (read != entry.size || memcmp(back.data(), data, size_t(entry.size)) != 0) {
      fprintf(stderr, "vbench_extract: %s: %s does not hold its %llu bytes\n", way, path.c_str(),
              (unsigned long long)entry.size);
      return false;
    }
    data += entry.size;
  }
  return true;
}

// ------------------------------------------------------------ the three ways

struct Sample {
  double wallMs;
  double cpuMs;
  PageTallies tallies;
};

std::string g_target, g_appDir, g_workDirText;

void ClearTarget() {
  RemoveTree(g_appDir);
  RemoveTree(g_workDirText);
}

void ResetPageState() {
  g_tallies = PageTallies();
  g_runFailed = false;
  CopyPath(g_installDir, g_appDir.c_str());
  CopyPath(g_workDir, g_workDirText.c_str());
}

Sample RunPage() {
  ResetPageState();
  double cpu = ProcessCpuMs();
  LONGLONG start = Now();
  // WM_INITDIALOG starts the worker; the loop ends when its completion has
  // been handled.
  HWND page = OpenPage(kRealWorker);
  RunMessageLoop();
  Sample sample = {Ms(Now() - start), ProcessCpuMs() - cpu, g_tallies};
  DestroyWindow(page);
  if (g_runFailed) exit(1);
  return sample;
}

Sample RunInline() {
  ResetPageState();
  HWND page = OpenPage(kNoWorker);
  // What the page's start does before it starts the worker.
  g_workerSucceeded = false;
  g_cancelRequested = false;
  g_pauseRequested = false;
  g_errorText[0] = 0;
  g_extractedFiles.clear();
  g_progressDlg = page;
  double cpu = ProcessCpuMs();
  LONGLONG start = Now();
  InstallWorker(NULL);
  Sample sample = {Ms(Now() - start), ProcessCpuMs() - cpu, g_tallies};
  DestroyWindow(page);
  if (g_runFailed) exit(1);
  return sample;
}

Sample RunNoPage() {
  ResetPageState();
  g_workerSucceeded = false;
  g_cancelRequested = false;
  g_pauseRequested = false;
  g_errorText[0] = 0;
  g_extractedFiles.clear();
  g_progressDlg = NULL;
  double cpu = ProcessCpuMs();
  LONGLONG start = Now();
  InstallWorker(NULL);
  Sample sample = {Ms(Now() - start), ProcessCpuMs() - cpu, g_tallies};
  if (!g_workerSucceeded) {
    fprintf(stderr, "vbench_extract: the run without a page failed\n");
    exit(1);
  }
  return sample;
}

Sample RunFloor(const Payload& payload) {
  double cpu = ProcessCpuMs();
  LONGLONG start = Now();
  uint64_t a = 0, b = 0;
  bool ok = WriteContainerWhole(payload.program, g_appDir.c_str(), &a) &&
            WriteContainerWhole(payload.work, g_workDirText.c_str(), &b);
  Sample sample = {Ms(Now() - start), ProcessCpuMs() - cpu, PageTallies()};
  if (!ok || a + b != payload.bytes) {
    fprintf(stderr, "vbench_extract: the floor could not write the payload (error %lu)\n", GetLastError());
    exit(1);
  }
  return sample;
}

// ------------------------------------------------------------ round trips

// The cost of one message apart from any work: PBM_GETPOS changes nothing
// and paints nothing.
struct RoundTrips {
  double dlgItemCross;   // SendDlgItemMessageA from another thread
  double directCross;    // SendMessageA to the bar's window from another thread
  double dlgItemSame;    // SendDlgItemMessageA on the page's own thread
};

const int kRoundTrips = 3000;
HWND g_calibrationPage;
double g_calibrationUs[2];

DWORD WINAPI CrossThreadSends(LPVOID) {
  HWND bar = GetDlgItem(g_calibrationPage, IDC_PROGRESS_FILE_BAR);
  LONGLONG start = Now();
  for (int i = 0; i < kRoundTrips; ++i) SendDlgItemMessageA(g_calibrationPage, IDC_PROGRESS_FILE_BAR, PBM_GETPOS, 0, 0);
  g_calibrationUs[0] = Ms(Now() - start) * 1000 / kRoundTrips;
  start = Now();
  for (int i = 0; i < kRoundTrips; ++i) SendMessageA(bar, PBM_GETPOS, 0, 0);
  g_calibrationUs[1] = Ms(Now() - start) * 1000 / kRoundTrips;
  SendMessageA(g_calibrationPage, kQuitLoop, 0, 0);
  return 0;
}

RoundTrips MeasureRoundTrips() {
  g_calibrationPage = OpenPage(kNoWorker);
  HANDLE thread = CreateThread(NULL, 0, CrossThreadSends, NULL, 0, NULL);
  RunMessageLoop();
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  LONGLONG start = Now();
  for (int i = 0; i < kRoundTrips; ++i) SendDlgItemMessageA(g_calibrationPage, IDC_PROGRESS_FILE_BAR, PBM_GETPOS, 0, 0);
  RoundTrips result = {g_calibrationUs[0], g_calibrationUs[1], Ms(Now() - start) * 1000 / kRoundTrips};
  DestroyWindow(g_calibrationPage);
  return result;
}

// ------------------------------------------------------------ report

struct Spread {
  double median, min, max;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

std::vector<double> Wall(const std::vector<Sample>& samples) {
  std::vector<double> v;
  for (const Sample& s : samples) v.push_back(s.wallMs);
  return v;
}

void PrintRow(const char* name, const std::vector<Sample>& samples, double bytes) {
  Spread wall = SpreadOf(Wall(samples));
  std::vector<double> cpu;
  for (const Sample& s : samples) cpu.push_back(s.cpuMs);
  printf("  %-34s %9.1f %9.1f %9.1f %9.1f %9.0f\n", name, wall.median, wall.min, wall.max,
         SpreadOf(cpu).median, bytes / 1048576.0 / (wall.median / 1000.0));
}

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: vbench_extract TARGET [RUNS]\n");
    return 2;
  }
  g_target = argv[1];
  int runs = argc == 3 ? atoi(argv[2]) : 3;
  if (runs < 1) runs = 1;
  g_appDir = g_target + "\\app";
  g_workDirText = g_target + "\\work";
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_ticksPerMs = frequency.QuadPart / 1000.0;

  if (!RegisterProgressBarClass()) {
    fprintf(stderr, "vbench_extract: the progress bar class cannot be registered\n");
    return 1;
  }
  g_mode = kModeRunOnly;  // both containers and workpath; no shortcuts, no registry, no journal

  Payload payload;
  payload.program = Container(kPayloadProgramResource);
  payload.work = Container(kPayloadWorkResource);
  payload.bytes = ContainerBytes(payload.program) + ContainerBytes(payload.work);
  payload.files = PayloadCount(payload.program) + PayloadCount(payload.work);
  Touch(payload.program);
  Touch(payload.work);
  CreateDirectoryA(g_target.c_str(), NULL);

  RoundTrips trips = MeasureRoundTrips();

  typedef Sample (*Way)(const Payload&);
  const int kWays = 4;
  Way ways[kWays] = {[](const Payload&) { return RunPage(); }, [](const Payload&) { return RunInline(); },
                     [](const Payload&) { return RunNoPage(); }, RunFloor};
  const char* names[kWays] = {"page", "inline", "nopage", "floor"};
  std::vector<Sample> samples[kWays];
  // Each way comes first once in four runs and after each of the others
  // once (a balanced Latin square): a way is never always the one to follow
  // the same other, whose deleted files the disk may still be settling.
  const int kOrder[kWays][kWays] = {{0, 1, 3, 2}, {1, 2, 0, 3}, {2, 3, 1, 0}, {3, 0, 2, 1}};
  for (int r = 0; r < runs; ++r) {
    for (int k = 0; k < kWays; ++k) {
      int w = kOrder[r % kWays][k];
      ClearTarget();
      samples[w].push_back(ways[w](payload));
      fprintf(stderr, "vbench_extract: run %d of %d, %s: %.0f ms\n", r + 1, runs, names[w],
              samples[w].back().wallMs);
      // Each way's first output is checked byte for byte, outside its time.
      if (r == 0 && (!Verify(payload.program, g_appDir, names[w]) || !Verify(payload.work, g_workDirText, names[w])))
        return 1;
    }
  }
  ClearTarget();
  RemoveDirectoryA(g_target.c_str());

  // The page is updated at most once a frame, so the number of messages
  // follows the clock: the median of the page runs, and the first run's
  // kinds.
  const PageTallies& t = samples[0].front().tallies;
  std::vector<double> counts;
  for (const Sample& s : samples[0]) counts.push_back(double(s.tallies.Messages()));
  long messages = long(SpreadOf(counts).median);

  printf("Extraction: %s bytes in %u files (resource 109: %u files, 110: %u), %d runs of each way\n",
         Grouped(payload.bytes).c_str(), payload.files, PayloadCount(payload.program),
         PayloadCount(payload.work), runs);
  printf("  %-34s %9s %9s %9s %9s %9s\n", "way (ms)", "median", "min", "max", "cpu", "MiB/s");
  PrintRow("page: worker thread -> page", samples[0], double(payload.bytes));
  PrintRow("inline: same extraction, no thread", samples[1], double(payload.bytes));
  PrintRow("nopage: same extraction, no page", samples[2], double(payload.bytes));
  PrintRow("floor: 1 WriteFile per file", samples[3], double(payload.bytes));
  Spread page = SpreadOf(Wall(samples[0]));
  Spread inl = SpreadOf(Wall(samples[1]));
  Spread nopage = SpreadOf(Wall(samples[2]));
  Spread floor = SpreadOf(Wall(samples[3]));
  printf("  page / floor = %.1f   inline / floor = %.1f   nopage / floor = %.2f   page - inline = %.0f ms\n",
         page.median / floor.median, inl.median / floor.median, nopage.median / floor.median,
         page.median - inl.median);

  printf("Messages sent to the page per run: %s\n", Grouped(messages).c_str());
  printf(
      "  the first page run: WM_SETTEXT to IDC_PROGRESS_FILE_PATH: %ld   PBM_SETPOS to IDC_PROGRESS_FILE_BAR: %ld"
      "   PBM_SETPOS to IDC_PROGRESS_FILES_BAR: %ld   set-up of the bars: %ld\n",
      t.pathText.count, t.fileBarPos.count, t.filesBarPos.count, t.setup.count);
  for (int w = 0; w < 2; ++w) {
    std::vector<double> answer, paint, paints, between, betweenCount;
    for (const Sample& s : samples[w]) {
      answer.push_back(Ms(s.tallies.MessageTicks()));
      paint.push_back(Ms(s.tallies.paintsWithin.ticks));
      paints.push_back(s.tallies.paintsWithin.count);
      between.push_back(Ms(s.tallies.paintsBetween.ticks));
      betweenCount.push_back(s.tallies.paintsBetween.count);
    }
    Spread answered = SpreadOf(answer);
    printf("  %s: the interface thread answering them: median %.1f ms (min %.1f, max %.1f), %.1f us a message;\n"
           "    of that, repainting within the answer: %.1f ms in %.0f WM_PAINT;"
           " repainting from the loop besides: %.1f ms in %.0f\n",
           names[w], answered.median, answered.min, answered.max, answered.median * 1000 / messages,
           SpreadOf(paint).median, SpreadOf(paints).median, SpreadOf(between).median,
           SpreadOf(betweenCount).median);
  }
  printf("One message's round trip, alone (%d sends of PBM_GETPOS to IDC_PROGRESS_FILE_BAR):\n", kRoundTrips);
  printf("  SendDlgItemMessageA from the worker thread %7.1f us\n", trips.dlgItemCross);
  printf("  SendMessageA to the bar from the worker    %7.1f us\n", trips.directCross);
  printf("  SendDlgItemMessageA on the page's thread   %7.1f us\n", trips.dlgItemSame);
  printf("  %s messages x %.1f us = %.0f ms of round trips in a page run\n", Grouped(messages).c_str(),
         trips.dlgItemCross, messages * trips.dlgItemCross / 1000);
  return 0;
}
