// IsVistaOrLater against the versions that Wine reports: the prefix's own,
// and, through a child program, each version on either side of the 5/6
// boundary, including the 6.2 that Windows 8 and 10 report to programs
// without a compatibility declaration.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "shell/system_info.h"

namespace {

// The kind of prefix this run is in, set by the test's CTest entry
// (VANTOREL_PREFIX_KIND=win64, win32 or winxp; see shell_tests.cmake).
TEST(IsVistaOrLater, AnswersForThisPrefix) {
  char kind[32] = "";
  ASSERT_NE(0u, GetEnvironmentVariableA("VANTOREL_PREFIX_KIND", kind, sizeof kind))
      << "VANTOREL_PREFIX_KIND is not set; run this test through ctest";
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  SCOPED_TRACE(testing::Message() << kind << " reports " << info.dwMajorVersion << "." << info.dwMinorVersion);

  if (strcmp(kind, "winxp") == 0) {
    EXPECT_EQ(5u, info.dwMajorVersion);
    EXPECT_EQ(1u, info.dwMinorVersion);
    EXPECT_FALSE(IsVistaOrLater());
  } else if (strcmp(kind, "win64") == 0 || strcmp(kind, "win32") == 0) {
    // Wine 8's default is Windows 7 (6.1); a default of Windows 10 would
    // still be 6.2 for a test exe without a compatibility declaration.
    EXPECT_EQ(6u, info.dwMajorVersion);
    EXPECT_TRUE(IsVistaOrLater());
  } else {
    FAIL() << "unknown VANTOREL_PREFIX_KIND " << kind;
  }
}

const char kProbeName[] = "vantorel_version_probe.exe";
const char kAppDefaultsKey[] = "Software\\Wine\\AppDefaults\\vantorel_version_probe.exe";

struct VersionCase {
  const char* wineVersion;  // Wine's name for the reported Windows version
  int major, minor;
  bool vistaOrLater;
};

const VersionCase kVersionCases[] = {
    {"win2k", 5, 0, false},   {"winxp", 5, 1, false}, {"win2003", 5, 2, false},
    {"vista", 6, 0, true},    {"win7", 6, 1, true},   {"win8", 6, 2, true},
    {"win10", 6, 2, true},  // Windows 10, to a program without a compatibility manifest
};

class ReportedVersion : public testing::Test {
 protected:
  void TearDown() override { RegDeleteKeyA(HKEY_CURRENT_USER, kAppDefaultsKey); }

  // Runs the probe under the given Wine version; returns its exit code or -1.
  int RunProbe(const char* wineVersion) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, kAppDefaultsKey, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
      return -1;
    LONG set = RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE*)wineVersion, (DWORD)strlen(wineVersion) + 1);
    RegCloseKey(key);
    if (set != ERROR_SUCCESS) return -1;

    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    char* slash = strrchr(path, '\\');
    if (length == 0 || length >= MAX_PATH || !slash || (slash + 1 - path) + sizeof kProbeName > MAX_PATH) return -1;
    strcpy(slash + 1, kProbeName);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path, NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) return -1;
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return (int)code;
  }
};

TEST_F(ReportedVersion, VistaOrLaterFromMajorVersionSix) {
  for (const VersionCase& c : kVersionCases) {
    SCOPED_TRACE(c.wineVersion);
    int code = RunProbe(c.wineVersion);
    ASSERT_NE(-1, code) << "cannot run " << kProbeName;
    EXPECT_EQ(c.major, code / 100) << "major version";
    EXPECT_EQ(c.minor, code / 10 % 10) << "minor version";
    EXPECT_EQ(c.vistaOrLater, code % 10 == 1) << "IsVistaOrLater";
  }
}

}  // namespace
