// The driver's command line, its table of scenarios, and the run of each
// scenario with its failure message and cleanups.
//
//   e2e_driver [--installer PATH] [--payload-app DIR] [--payload-work DIR]
//              [--shortcut-copies DIR] [--except NAME]... [--list] [SELECTOR...]
//
// SELECTOR is a scenario's name, a group (the part of the name before the
// dot), or "all" (the default); --except leaves a selected scenario out. Without --installer the installer is looked
// for beside the driver as VantorelSetup.exe. Exit code 0 only when every
// selected scenario passed; kSkippedExitCode when none failed but some could
// not run here (CTest shows the entry as skipped).
#include <windows.h>
#include <shellapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <exception>
#include <string>
#include <vector>

#include "tests/e2e/driver.h"
#include "tests/e2e/scenarios.h"
#include "tests/support/test_outcome.h"
#include "tests/support/wide_text.h"

namespace {

enum class Outcome { kPassed, kSkipped, kFailed };

// Thrown by Fail and Skip; caught only by RunScenario.
struct ScenarioEnd {
  Outcome outcome;
  std::string message;
};

struct RunningScenario {
  const char* name = "";
  std::string step = "start";
  std::vector<std::function<void()>> cleanups;
};

RunningScenario* g_running = nullptr;
// The outermost check under way (CheckCaller), for a failure's message.
const Caller* g_checkCaller = nullptr;
std::string g_installerPath;
std::string g_driverFolder;
std::string g_payloadAppFolder;
std::string g_payloadWorkFolder;
std::string g_shortcutCopiesFolder;

std::string VFormat(const char* format, va_list args) {
  char buffer[4096];
  vsnprintf(buffer, sizeof buffer, format, args);
  return buffer;
}

// The texts of the installer are in code page 1251; the console of a CTest
// run takes UTF-8.
void Print(const std::string& text) {
  std::string utf8 = TextToUtf8(text);
  fwrite(utf8.data(), 1, utf8.size(), stdout);
  fflush(stdout);
}

std::string OwnFolder() {
  WCHAR path[MAX_PATH];
  DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
  std::string folder = WideToText(std::wstring(path, length < MAX_PATH ? length : 0));
  size_t slash = folder.find_last_of('\\');
  return slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
}

std::vector<Scenario> AllScenarios() {
  std::vector<Scenario> all;
  for (const std::vector<Scenario>& group : {ModePageScenarios(), DllPlantingScenarios(), ProgressPageScenarios(),
                                              InstallScenarios(), RepairScenarios(), RemoveScenarios(), GuardScenarios(),
                                              ReparseScenarios(), MappedScenarios(),
                                              KeepScenarios(), CodePageScenarios(),
                                              EndedScenarios()})
    all.insert(all.end(), group.begin(), group.end());
  return all;
}

bool Selected(const Scenario& scenario, const std::vector<std::string>& selectors) {
  if (selectors.empty()) return true;
  std::string name = scenario.name;
  std::string group = name.substr(0, name.find('.'));
  for (const std::string& selector : selectors)
    if (selector == "all" || selector == name || selector == group) return true;
  return false;
}

Outcome RunScenario(const Scenario& scenario) {
  RunningScenario running;
  running.name = scenario.name;
  g_running = &running;
  DWORD start = GetTickCount();
  Outcome outcome = Outcome::kPassed;
  std::string message;
  try {
    scenario.run();
  } catch (const ScenarioEnd& end) {
    outcome = end.outcome;
    message = end.message;
  } catch (const std::exception& e) {
    outcome = Outcome::kFailed;
    message = Format("step \"%s\": exception: %s", running.step.c_str(), e.what());
  }
  // Cleanups run outside the scenario's own failure: one that fails is
  // reported, the others still run.
  g_running = nullptr;
  std::string cleanupProblems;
  for (auto it = running.cleanups.rbegin(); it != running.cleanups.rend(); ++it) {
    try {
      (*it)();
    } catch (const ScenarioEnd& end) {
      cleanupProblems += "\n      cleanup: " + end.message;
    }
  }
  if (!cleanupProblems.empty() && outcome != Outcome::kFailed) {
    outcome = Outcome::kFailed;
    message = "the scenario passed, but it did not leave the prefix as it found it";
  }
  double seconds = (GetTickCount() - start) / 1000.0;
  const char* label = outcome == Outcome::kPassed ? "PASS" : outcome == Outcome::kSkipped ? "SKIP" : "FAIL";
  std::string line = Format("%s %s (%.1f s)", label, scenario.name, seconds);
  if (!message.empty()) line += ": " + message;
  Print(line + cleanupProblems + "\n");
  return outcome;
}

[[noreturn]] void EndScenario(Outcome outcome, const std::string& message) {
  if (!g_running) {
    // A failure inside a cleanup: RunScenario collects it.
    throw ScenarioEnd{outcome, message};
  }
  if (outcome == Outcome::kFailed) {
    std::string where;
    if (g_checkCaller) {
      // The tree's own path, as the build writes it into __FILE__.
      const char* file = g_checkCaller->file;
      const char kTree[] = "/vantorel/src/";
      if (strncmp(file, kTree, sizeof kTree - 1) == 0) file += sizeof kTree - 1;
      where = Format(" (checked at %s:%d)", file, g_checkCaller->line);
    }
    throw ScenarioEnd{outcome, Format("step \"%s\": ", g_running->step.c_str()) + message + where};
  }
  throw ScenarioEnd{outcome, message};
}

}  // namespace

std::string WindowsPath(std::string buildPath) {
  if (!buildPath.empty() && buildPath[0] == '/') buildPath = "Z:" + buildPath;
  for (char& c : buildPath)
    if (c == '/') c = '\\';
  return buildPath;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  return text;
}

void Step(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  if (g_running) g_running->step = text;
  if (getenv("E2E_TRACE")) Print(Format("  %lu %s\n", GetTickCount(), text.c_str()));
}

void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  EndScenario(Outcome::kFailed, text);
}

void Skip(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = VFormat(format, args);
  va_end(args);
  EndScenario(Outcome::kSkipped, text);
}

CheckCaller::CheckCaller(const Caller& at) : outermost_(!g_checkCaller) {
  if (outermost_) g_checkCaller = &at;
}

CheckCaller::~CheckCaller() {
  if (outermost_) g_checkCaller = nullptr;
}

void Defer(std::function<void()> cleanup) {
  if (g_running) g_running->cleanups.push_back(std::move(cleanup));
}

const std::string& InstallerPath() { return g_installerPath; }

std::string CompanionPath(const char* fileName) { return g_driverFolder + "\\" + fileName; }

const std::string& PayloadAppFolder() {
  if (g_payloadAppFolder.empty()) Fail("the driver was not given the staged program files (--payload-app)");
  return g_payloadAppFolder;
}

const std::string& PayloadWorkFolder() {
  if (g_payloadWorkFolder.empty()) Fail("the driver was not given the staged work data (--payload-work)");
  return g_payloadWorkFolder;
}

const std::string& ShortcutCopiesFolder() { return g_shortcutCopiesFolder; }

// The command line as 1251 texts: main's own arguments come in the
// system's code page.
std::vector<std::string> Arguments() {
  std::vector<std::string> arguments;
  int count = 0;
  WCHAR** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  for (int i = 0; wide && i < count; ++i) arguments.push_back(WideToText(wide[i]));
  LocalFree(wide);
  return arguments;
}

int main() {
  std::vector<std::string> argv = Arguments();
  int argc = (int)argv.size();
  g_driverFolder = OwnFolder();
  g_installerPath = g_driverFolder + "\\VantorelSetup.exe";
  bool list = false;
  std::vector<std::string> selectors, exceptions;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == "--installer" && i + 1 < argc) {
      g_installerPath = WindowsPath(argv[++i]);
    } else if (argv[i] == "--payload-app" && i + 1 < argc) {
      g_payloadAppFolder = WindowsPath(argv[++i]);
    } else if (argv[i] == "--payload-work" && i + 1 < argc) {
      g_payloadWorkFolder = WindowsPath(argv[++i]);
    } else if (argv[i] == "--shortcut-copies" && i + 1 < argc) {
      g_shortcutCopiesFolder = WindowsPath(argv[++i]);
    } else if (argv[i] == "--except" && i + 1 < argc) {
      exceptions.push_back(argv[++i]);
    } else if (argv[i] == "--list") {
      list = true;
    } else if (argv[i][0] == '-') {
      Print(Format("e2e_driver: unknown option %s\n", argv[i].c_str()));
      return 2;
    } else {
      selectors.push_back(argv[i]);
    }
  }

  std::vector<Scenario> scenarios = AllScenarios();
  std::vector<std::string> named = selectors;
  named.insert(named.end(), exceptions.begin(), exceptions.end());
  for (const std::string& selector : named) {
    bool known = selector == "all";
    for (const Scenario& scenario : scenarios) known = known || Selected(scenario, {selector});
    if (!known) {
      Print(Format("e2e_driver: no scenario or group named \"%s\" (see --list)\n", selector.c_str()));
      return 2;
    }
  }
  if (list) {
    for (const Scenario& scenario : scenarios) Print(Format("%s\n", scenario.name));
    return 0;
  }
  if (!FileExists(g_installerPath)) {
    Print(Format("e2e_driver: no installer at %s (give it with --installer)\n", g_installerPath.c_str()));
    return 2;
  }

  int passed = 0, skipped = 0, failed = 0;
  for (const Scenario& scenario : scenarios) {
    if (!Selected(scenario, selectors) || (!exceptions.empty() && Selected(scenario, exceptions))) continue;
    switch (RunScenario(scenario)) {
      case Outcome::kPassed: ++passed; break;
      case Outcome::kSkipped: ++skipped; break;
      case Outcome::kFailed: ++failed; break;
    }
  }
  Print(Format("e2e: %d passed, %d skipped, %d failed\n", passed, skipped, failed));
  if (passed + skipped == 0) return 1;
  return TestExitCode(failed, skipped);
}
