// CWndPos on real top-level windows: what a page saves, and where the next
// page goes. The null window driver keeps positions without a display; its
// work area is the whole screen, so the taskbar offset between
// rcNormalPosition and screen coordinates cannot be shown here.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "shell/wnd_pos.h"
#include "tests/support/caller.h"

namespace {

class WndPos : public testing::Test {
 protected:
  void TearDown() override {
    for (HWND window : windows_) DestroyWindow(window);
  }

  // A hidden pop-up window with a caption, like a page before it is shown.
  HWND MakeWindow(int x, int y, int width, int height) {
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "STATIC", "page", WS_POPUP | WS_CAPTION, x, y, width, height, NULL,
                                  NULL, GetModuleHandleA(NULL), NULL);
    EXPECT_TRUE(window != NULL) << "CreateWindowEx failed, error " << GetLastError();
    windows_.push_back(window);
    return window;
  }

  std::vector<HWND> windows_;
};

void ExpectRect(HWND window, int left, int top, int width, int height, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  RECT rect;
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(left, rect.left);
  EXPECT_EQ(top, rect.top);
  EXPECT_EQ(width, rect.right - rect.left);
  EXPECT_EQ(height, rect.bottom - rect.top);
}

TEST_F(WndPos, StartsWithNothingSaved) {
  CWndPos position;
  EXPECT_FALSE(position.valid);
  WINDOWPLACEMENT expected;
  memset(&expected, 0, sizeof expected);
  expected.length = sizeof(WINDOWPLACEMENT);
  EXPECT_EQ(0, memcmp(&expected, &position.placement, sizeof expected));
}

TEST_F(WndPos, RestoreBeforeAnySaveLeavesThePage) {
  HWND page = MakeWindow(37, 53, 300, 200);
  CWndPos position;
  position.RestorePlacement(page);
  ExpectRect(page, 37, 53, 300, 200);
}

TEST_F(WndPos, RestoreUsesTheLaterOfTwoSaves) {
  HWND first = MakeWindow(100, 120, 300, 200);
  HWND second = MakeWindow(400, 260, 250, 150);
  HWND next = MakeWindow(10, 20, 320, 240);
  CWndPos position;
  position.SavePlacement(first);
  position.SavePlacement(second);
  EXPECT_TRUE(position.valid);

  position.RestorePlacement(next);
  ExpectRect(next, 400, 260, 320, 240);  // the saved corner, its own size
}

TEST_F(WndPos, SaveOfAVanishedWindowStillCountsAsSaved) {
  HWND page = MakeWindow(100, 120, 300, 200);
  DestroyWindow(page);
  windows_.clear();
  CWndPos position;
  position.SavePlacement(page);  // GetWindowPlacement fails
  EXPECT_TRUE(position.valid);
}

}  // namespace
