// The installer state as the process starts, before any page has run:
// nothing in this exe touches the process-wide variables.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include "shell/state.h"

namespace {

// Index of the first non-zero byte, or -1.
int FirstNonZero(const void* data, size_t size) {
  const unsigned char* bytes = (const unsigned char*)data;
  // An area of size 0 gives -1 as well, since the loop never runs, so a caller has to check the
  // size apart from the contents.
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return (int)i;
  return -1;
}

// Exactly one of the four mode flags is set at the start. A new flag or another default has to
// keep that, or the choice is no longer plain.
TEST(InitialState, InstallIsChosenAndBothShortcutsWanted) {
  EXPECT_TRUE(g_mode.install);
  EXPECT_FALSE(g_mode.runOnly);
  EXPECT_FALSE(g_mode.repair);
  EXPECT_FALSE(g_mode.uninstall);
  EXPECT_TRUE(g_wantDesktopLink);
  EXPECT_TRUE(g_wantProgramsLink);
}

TEST(InitialState, EveryOtherVariableIsZero) {
  struct Area {
    const char* name;
    const void* data;
    size_t size;
    // Written as a literal, so a buffer whose length changes fails here. It also catches an array
    // turned into a pointer, where sizeof would give 4 or 8 instead of 260 and the scan would
    // cover only the pointer.
    size_t expectedSize;
  };
  const Area areas[] = {
      {"g_installDir", g_installDir, sizeof g_installDir, 260},
      {"g_workDir", g_workDir, sizeof g_workDir, 260},
      {"g_desktopLinkPath", g_desktopLinkPath, sizeof g_desktopLinkPath, 260},
      {"g_programsLinkPath", g_programsLinkPath, sizeof g_programsLinkPath, 260},
      {"g_errorText", g_errorText, sizeof g_errorText, 1000},
      {"g_is64BitOs", &g_is64BitOs, sizeof g_is64BitOs, 1},
      {"g_hInstance", &g_hInstance, sizeof g_hInstance, sizeof(HINSTANCE)},
      {"g_progressDlg", &g_progressDlg, sizeof g_progressDlg, sizeof(HWND)},
      {"g_workerSucceeded", &g_workerSucceeded, sizeof g_workerSucceeded, 1},
  };
  for (const Area& area : areas) {
    EXPECT_EQ(area.expectedSize, area.size) << area.name;
    EXPECT_EQ(-1, FirstNonZero(area.data, area.size)) << area.name << ": first non-zero byte";
  }
  // These are class objects, so they are asked through their own members; their bytes need not be
  // zero when they are empty or false.
  EXPECT_TRUE(g_extractedFiles.empty());
  EXPECT_FALSE(g_pauseRequested.load());
  EXPECT_FALSE(g_workerRunning.load());
  EXPECT_FALSE(g_cancelRequested.load());
}

TEST(InitialState, NoPlacementSaved) {
  EXPECT_FALSE(g_wndPos.valid);
  EXPECT_EQ(sizeof(WINDOWPLACEMENT), g_wndPos.placement.length);
  // The scan starts behind length, the one member that is not zero. The cast to char pointer makes
  // the offset count bytes: of the structure's 44 bytes, the last 40 are scanned.
  EXPECT_EQ(-1, FirstNonZero((const char*)&g_wndPos.placement + sizeof(UINT),
                             sizeof(WINDOWPLACEMENT) - sizeof(UINT)))
      << "placement members after length: first non-zero byte";
}

}  // namespace
