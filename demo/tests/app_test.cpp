// Tests of Vantorel.exe, run under Wine without the installer: each test
// puts the built program into an install folder laid out by hand, with a
// "workpath" file and the work data where the installer would put them, and
// reads back what the program shows (its window) and reports (its file).
//
// Argument: <Vantorel.exe>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "demo/app/app_resources.h"
#include "demo/tests/demo_test_support.h"
#include "payload/workpath.h"
#include "tests/support/test_outcome.h"

namespace {

// Set by main before the tests run; SetUp copies this program into each test's install folder.
std::string g_app;

const char kServiceInfo[] = "serviceinfo = updates.vantorel.example\r\nsitesinfo = www.vantorel.example:80\r\n";
// The longest wait for one run or one window, in milliseconds.
const DWORD kRunMs = 20000;

// Gives each test a fresh install folder holding only the program, and a report path of its own.
// The program is steered through environment variables: it inherits this process's environment, so
// they must be set before it starts.
class AppRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = "C:\\Vantorel App Test";
    installDir_ = root_ + "\\Program Files\\Orvelstane\\Vantorel";
    report_ = TemporaryFolder() + "vantorel_app_test_report.txt";
    RemoveTree(root_);
    DeleteFileA(report_.c_str());
    MakeFolders(installDir_);
    // A failed copy is fatal here, so the test body does not run without a program.
    ASSERT_TRUE(CopyFileA(g_app.c_str(), Exe().c_str(), FALSE));
    SetEnvironmentVariableA("VANTOREL_APP_REPORT", report_.c_str());
    // Cleared so that a program started without /exit keeps its window open, which the window test
    // depends on.
    SetEnvironmentVariableA("VANTOREL_APP_EXIT", NULL);
  }

  void TearDown() override {
    RemoveTree(root_);
    DeleteFileA(report_.c_str());
    SetEnvironmentVariableA("VANTOREL_APP_EXIT", NULL);
  }

  std::string Exe() const { return installDir_ + "\\Vantorel.exe"; }

  // Writes both files a complete installation needs. Writing serviceinfo also makes the work
  // folder, since WriteFileText makes the folders above its file.
  void LayOutWorkFolder(const std::string& workDir) {
    char text[MAX_PATH];
    MakeWorkpathText(installDir_.c_str(), workDir.c_str(), text);
    WriteFileText(installDir_ + "\\workpath", text);
    WriteFileText(workDir + "\\workdir\\serviceinfo", kServiceInfo);
  }

  // Runs the program with the given arguments and returns its exit code;
  // the report's text lands in report.
  DWORD Run(const std::string& arguments, std::string* report) {
    // The exe path holds blanks, so it goes in quotes; otherwise the program would take the rest
    // of its own path for the file to open.
    CStartedProgram app("\"" + Exe() + "\" " + arguments);
    EXPECT_TRUE(app.started());
    // The report is read only after this wait. If the time runs out, the code is kStillRunning,
    // which matches no expected exit code, and the destructor ends the program.
    DWORD code = app.WaitExit(kRunMs);
    *report = ReadFileText(report_);
    return code;
  }

  std::string root_, installDir_, report_;
};

// The work folder as the installer may place it, and what goes wrong when
// a piece of the installation is missing.
struct WorkCase {
  const char* label;
  const char* workBelowRoot;  // where the work folder is; empty: no "workpath"
  const char* serviceInfo;    // NULL: no serviceinfo file
  const char* workpathText;   // NULL: made by the installer's rule
  DWORD exitCode;
  const char* status;         // the start of the report's status line
  const char* line1;
  const char* line2;
};

// GoogleTest finds this by argument type and prints the label in failure messages instead of the
// struct's raw bytes.
void PrintTo(const WorkCase& c, std::ostream* out) { *out << c.label; }

class AppWorkFolder : public AppRun, public ::testing::WithParamInterface<WorkCase> {};

// Lays out one installation per case, runs the program with /exit and compares the whole report.
// Where a piece is missing, the lines that depend on it must be empty, and the exit code must be
// 1.
TEST_P(AppWorkFolder, FindsTheWorkFolderThroughWorkpathAndReadsTheHostLines) {
  const WorkCase& c = GetParam();
  std::string workDir = c.workBelowRoot[0] ? root_ + c.workBelowRoot : std::string();
  if (!workDir.empty()) {
    char text[MAX_PATH];
    MakeWorkpathText(installDir_.c_str(), workDir.c_str(), text);
    WriteFileText(installDir_ + "\\workpath", c.workpathText ? c.workpathText : text);
    // Made even when serviceInfo is NULL, so that the case fails on the missing file and not on a
    // missing work folder.
    MakeFolders(workDir);
    if (c.serviceInfo) WriteFileText(workDir + "\\workdir\\serviceinfo", c.serviceInfo);
  }

  std::string report;
  EXPECT_EQ(c.exitCode, Run("/exit", &report)) << report;

  EXPECT_EQ("1.3", ReportValue(report, "version"));
  EXPECT_EQ(installDir_, ReportValue(report, "install_dir"));
  // A workpath text given by the case is a full path and must come back unchanged. Otherwise the
  // resolved folder must equal workDir, whatever form MakeWorkpathText stored it in. Without a
  // workpath both sides are empty.
  EXPECT_EQ(c.workpathText ? std::string(c.workpathText) : workDir, ReportValue(report, "work_dir"));
  EXPECT_EQ(c.line1, ReportValue(report, "host_line_1"));
  EXPECT_EQ(c.line2, ReportValue(report, "host_line_2"));
  // Position 0 means the line starts with the expected text. More may follow, because the program
  // joins its findings: a missing work folder gives "work folder not found; serviceinfo not
  // found".
  EXPECT_EQ(0u, ReportValue(report, "status").find(c.status)) << ReportValue(report, "status");
}

const char kLine1[] = "serviceinfo = updates.vantorel.example";
const char kLine2[] = "sitesinfo = www.vantorel.example:80";

// The first four cases vary where the work folder lies relative to the install folder: elsewhere,
// the same, below it, and beside it with a name that merely begins alike. The last one catches a
// plain prefix comparison that takes "Vantorel Data" for a folder inside "Vantorel". The others
// vary the line ends or leave something out.
INSTANTIATE_TEST_SUITE_P(
    Installations, AppWorkFolder,
    ::testing::Values(
        WorkCase{"elsewhere", "\\Common Data\\Orvelstane\\Vantorel", kServiceInfo, NULL, 0, "complete", kLine1, kLine2},
        WorkCase{"the install folder itself", "\\Program Files\\Orvelstane\\Vantorel", kServiceInfo, NULL, 0,
                 "complete", kLine1, kLine2},
        WorkCase{"inside the install folder", "\\Program Files\\Orvelstane\\Vantorel\\data", kServiceInfo, NULL, 0,
                 "complete", kLine1, kLine2},
        WorkCase{"beside it, its name extended", "\\Program Files\\Orvelstane\\Vantorel Data", kServiceInfo, NULL,
                 0, "complete", kLine1, kLine2},
        WorkCase{"line ends without CR", "\\Common Data\\Orvelstane\\Vantorel",
                 "serviceinfo = updates.vantorel.example\nsitesinfo = www.vantorel.example:80\n", NULL, 0,
                 "complete", kLine1, kLine2},
        WorkCase{"no workpath", "", NULL, NULL, 1, "workpath", "", ""},
        WorkCase{"workpath names a missing folder", "\\Common Data\\Orvelstane\\Vantorel", kServiceInfo,
                 "C:\\Vantorel App Test\\Nowhere", 1, "work folder not found", "", ""},
        WorkCase{"no serviceinfo", "\\Common Data\\Orvelstane\\Vantorel", NULL, NULL, 1, "serviceinfo not found",
                 "", ""},
        WorkCase{"serviceinfo without the site line", "\\Common Data\\Orvelstane\\Vantorel",
                 "serviceinfo = updates.vantorel.example\r\n", NULL, 1, "serviceinfo has no site host line", kLine1,
                 ""}),
    [](const ::testing::TestParamInfo<WorkCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "line ends
      // without CR" becomes "line_ends_without_CR". Labels must still differ after that. The cast
      // keeps isalnum from getting a negative value.
      std::string name;
      for (const char* at = info.param.label; *at; ++at) name += isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
      return name;
    });

struct ArgumentCase {
  const char* label;
  const char* arguments;  // after the program's own quoted path
  const char* file;       // what the report must name
};

// Runs the program once per case in the same complete installation. Each case carries the switch,
// in some position and letter case, because without it the window would stay open until the wait
// runs out.
TEST_F(AppRun, TakesTheFirstArgumentWithoutQuotesAsTheFileToOpen) {
  LayOutWorkFolder(root_ + "\\Common Data\\Orvelstane\\Vantorel");
  const ArgumentCase cases[] = {
      {"as the .qvp association passes it", "/exit \"C:\\Мои документы\\план на 2024.qvp\"",
       "C:\\Мои документы\\план на 2024.qvp"},
      {"switch after the file", "\"C:\\docs\\a b.qvp\" /exit", "C:\\docs\\a b.qvp"},
      {"without quotes", "/exit C:\\docs\\plan.qvp", "C:\\docs\\plan.qvp"},
      {"two files: the first counts", "/exit \"C:\\one.qvp\" \"C:\\two.qvp\"", "C:\\one.qvp"},
      {"switch in capitals", "/EXIT C:\\x.qvp", "C:\\x.qvp"},
      {"no file", "/exit", ""},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    // Removes the previous case's report, so that a run that writes none cannot pass on old text.
    DeleteFileA(report_.c_str());
    std::string report;
    EXPECT_EQ(0u, Run(cases[i].arguments, &report)) << cases[i].label;
    EXPECT_EQ(cases[i].file, ReportValue(report, "file")) << cases[i].label;
  }
}

TEST_F(AppRun, WithoutASwitchItShowsTheFactsInItsWindowUntilClosed) {
  std::string workDir = root_ + "\\Common Data\\Orvelstane\\Vantorel";
  LayOutWorkFolder(workDir);
  // No /exit here, and SetUp cleared the variable, so the program stays in its dialog.
  CStartedProgram app("\"" + Exe() + "\" \"C:\\docs\\plan.qvp\"");
  ASSERT_TRUE(app.started());

  // Restricted to the started process, so a window of the same caption from another program is not
  // taken for it.
  HWND window = WaitForMessageBox("Vantorel 1.3", app.id(), 0, kRunMs);
  ASSERT_TRUE(window != NULL) << "no window";
  char text[4096];
  GetDlgItemTextA(window, IDC_APP_FACTS, text, sizeof(text));
  std::string shown = text;
  const std::string expected[] = {"1.3", installDir_, workDir, kLine1, kLine2, "C:\\docs\\plan.qvp"};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i) {
    EXPECT_NE(std::string::npos, shown.find(expected[i])) << expected[i] << " not in:\n" << shown;
  }
  // The timeout is the expected result here: WaitExit gives kStillRunning and leaves the program
  // running for the button press below.
  EXPECT_EQ(kStillRunning, app.WaitExit(300)) << "it stays until the user closes it";
  PressButton(window, IDOK);
  // The program's exit code reflects what it found, not which button closed it, so 0 also confirms
  // a complete installation.
  EXPECT_EQ(0u, app.WaitExit(kRunMs));
}

// Opens a document through the shell instead of starting the exe directly, so the registered
// command has to deliver the path, blank included, as one argument.
TEST_F(AppRun, StartedThroughTheQvpAssociationItGetsTheDocument) {
  LayOutWorkFolder(root_ + "\\Common Data\\Orvelstane\\Vantorel");
  // The keys as the installer writes them, for this install folder.
  std::string open = "\"" + Exe() + "\" \"%1\"";
  // The extension's default value names the key whose shell\open\command holds the command line;
  // the empty value name selects the default value.
  SetRegistryText(HKEY_CLASSES_ROOT, ".qvp", "", "Applications\\Vantorel.exe");
  SetRegistryText(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe\\shell\\open\\command", "", open);
  std::string document = root_ + "\\My Documents\\report 1.qvp";
  WriteFileText(document, "document");
  // The registered command has no room for /exit, so the variable, inherited through the shell
  // call, closes the window.
  SetEnvironmentVariableA("VANTOREL_APP_EXIT", "1");

  SHELLEXECUTEINFOA execute;
  ZeroMemory(&execute, sizeof(execute));
  execute.cbSize = sizeof(execute);
  // Asks for the process handle, which is needed for the exit code and must be closed here.
  execute.fMask = SEE_MASK_NOCLOSEPROCESS;
  execute.lpVerb = "open";
  execute.lpFile = document.c_str();
  execute.nShow = SW_SHOWNORMAL;
  BOOL started = ShellExecuteExA(&execute);
  // Stays at this value if no handle comes back or the wait runs out, and then fails the
  // comparison with 0.
  DWORD code = kStillRunning;
  if (started && execute.hProcess) {
    if (WaitForSingleObject(execute.hProcess, kRunMs) == WAIT_OBJECT_0) GetExitCodeProcess(execute.hProcess, &code);
    CloseHandle(execute.hProcess);
  }
  // The keys go before the first assertion, since a fatal failure leaves the test at once and
  // would leave the association behind.
  DeleteRegistryTree(HKEY_CLASSES_ROOT, ".qvp");
  DeleteRegistryTree(HKEY_CLASSES_ROOT, "Applications\\Vantorel.exe");
  ASSERT_TRUE(started) << "ShellExecuteEx failed: " << GetLastError();

  EXPECT_EQ(0u, code) << "ended by VANTOREL_APP_EXIT, with everything found";
  std::string report = ReadFileText(report_);
  EXPECT_EQ(document, ReportValue(report, "file"));
  EXPECT_EQ(installDir_, ReportValue(report, "install_dir"));
}

// Takes the report variable away so that the program falls back to its fixed name in %TEMP%, which
// it inherits from this process.
TEST_F(AppRun, WithoutAReportVariableItReportsIntoTheTemporaryFolder) {
  LayOutWorkFolder(root_ + "\\Common Data\\Orvelstane\\Vantorel");
  std::string defaultReport = TemporaryFolder() + "vantorel_app_ran.txt";
  DeleteFileA(defaultReport.c_str());
  SetEnvironmentVariableA("VANTOREL_APP_REPORT", NULL);

  // Run reads report_, which this run does not write; the default file is read separately below.
  std::string ignored;
  EXPECT_EQ(0u, Run("/exit C:\\x.qvp", &ignored));
  SetEnvironmentVariableA("VANTOREL_APP_REPORT", report_.c_str());

  std::string report = ReadFileText(defaultReport);
  DeleteFileA(defaultReport.c_str());
  EXPECT_EQ("C:\\x.qvp", ReportValue(report, "file"));
  EXPECT_EQ("complete", ReportValue(report, "status"));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own options from argv, so the first argument left is
  // the program's path.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <Vantorel.exe>\n", argv[0]);
    return 2;
  }
  g_app = WindowsPathOf(argv[1]);
  int failed = RUN_ALL_TESTS();
  return TestExitCode(failed, ::testing::UnitTest::GetInstance()->skipped_test_count());
}
