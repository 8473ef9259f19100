// The mode selection page as it opens: made from the installer's own template
// IDD_MODE_PAGE with ModeDlgProc, as the owner window makes it, against
// uninstall entries written into the prefix's real registry. The entry is
// deleted in both registry views before and after every case, so an entry
// that an earlier test left in this prefix is gone afterwards too.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "pages/pages.h"
#include "resources/resource_ids.h"
#include "shell/state.h"
#include "tests/support/caller.h"

namespace {

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";

enum Where {
  kNoKey,
  kKeyWithoutValue,
  kNativeView,        // the view the installer must read: 64-bit on a 64-bit system
  kMirrorOnly,        // only in the 32-bit mirror (Wow6432Node)
  kNativeAndMirror,   // different texts in both views
};

struct EntryCase {
  const char* label;
  Where where;
  DWORD type;
  // The stored bytes: data (dataBytes of them, -1 for the text and its
  // terminator), or when data is NULL a path of patternLength characters,
  // with or without a terminator after it.
  const char* data;
  int dataBytes;
  int patternLength;
  bool patternTerminated;
  bool found;
  const char* expected;  // for data rows that are found; pattern rows expect the pattern
};

const char kTextAfterTerminator[] = "C:\\Apps\0leftover";
// A DWORD whose four bytes read as the terminated text "C:\": only its
// type tells it apart from a path.
const char kDwordLikePath[] = "C:\\";

const EntryCase kEntryCases[] = {
    {"no uninstall entry", kNoKey, 0, NULL, 0, 0, false, false, NULL},
    {"entry without InstallLocation", kKeyWithoutValue, 0, NULL, 0, 0, false, false, NULL},
    {"a path", kNativeView, REG_SZ, "C:\\Program Files\\Orvelstane\\Vantorel", -1, 0, false, true,
     "C:\\Program Files\\Orvelstane\\Vantorel"},
    {"a Cyrillic path", kNativeView, REG_SZ, "C:\\Программы\\Орвелстейн\\Vantorel", -1, 0, false, true,
     "C:\\Программы\\Орвелстейн\\Vantorel"},
    {"text after the terminator", kNativeView, REG_SZ, kTextAfterTerminator, sizeof kTextAfterTerminator, 0, false,
     true, "C:\\Apps"},
    {"259 characters and terminator", kNativeView, REG_SZ, NULL, 0, 259, true, true, NULL},
    {"259 characters without terminator", kNativeView, REG_SZ, NULL, 0, 259, false, true, NULL},
    {"260 characters without terminator", kNativeView, REG_SZ, NULL, 0, 260, false, false, NULL},
    {"260 characters and terminator", kNativeView, REG_SZ, NULL, 0, 260, true, false, NULL},
    {"an empty text", kNativeView, REG_SZ, "", -1, 0, false, false, NULL},
    {"a text of no bytes", kNativeView, REG_SZ, "", 0, 0, false, false, NULL},
    {"REG_DWORD", kNativeView, REG_DWORD, kDwordLikePath, 4, 0, false, false, NULL},
    {"REG_BINARY holding a path", kNativeView, REG_BINARY, "C:\\Apps\\Vantorel", -1, 0, false, false, NULL},
    {"only in the 32-bit mirror", kMirrorOnly, REG_SZ, "C:\\Program Files (x86)\\Orvelstane\\Vantorel", -1, 0, false,
     false, NULL},
    {"in both views", kNativeAndMirror, REG_SZ, "C:\\Native\\Vantorel", -1, 0, false, true, "C:\\Native\\Vantorel"},
    // The variables are the test's own, set by the test below.
    {"REG_EXPAND_SZ, expanded", kNativeView, REG_EXPAND_SZ, "%VANTOREL_TEST_APPS%\\Orvelstane\\Vantorel", -1, 0,
     false, true, "C:\\Программы\\Orvelstane\\Vantorel"},
    {"REG_EXPAND_SZ without a variable", kNativeView, REG_EXPAND_SZ, "C:\\Apps\\Vantorel", -1, 0, false, true,
     "C:\\Apps\\Vantorel"},
    {"REG_EXPAND_SZ longer than 259 once expanded", kNativeView, REG_EXPAND_SZ, "%VANTOREL_TEST_LONG%\\Vantorel", -1,
     0, false, false, NULL},
};

const char kMirrorText[] = "C:\\Mirror\\Vantorel";

std::string Pattern(int length) {
  std::string text = "C:\\";
  while ((int)text.size() < length) text += (char)('a' + text.size() % 26);
  return text.substr(0, length);
}

LONG WriteEntry(REGSAM view, bool withValue, DWORD type, const void* data, DWORD bytes) {
  HKEY key;
  LONG status =
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, NULL, 0, KEY_SET_VALUE | view, NULL, &key, NULL);
  if (status != ERROR_SUCCESS) return status;
  if (withValue) status = RegSetValueExA(key, "InstallLocation", 0, type, (const BYTE*)data, bytes);
  RegCloseKey(key);
  return status;
}

void DeleteEntry() {
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_64KEY, 0);
  RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0);
}

class ModePage : public testing::Test {
 protected:
  void SetUp() override {
    // As WinMain does before any window exists.
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    g_is64BitOs = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                  info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
    g_hInstance = GetModuleHandleA(NULL);
    DeleteEntry();
    owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, NULL, NULL, g_hInstance, NULL);
    ASSERT_TRUE(owner_ != NULL);
  }

  void TearDown() override {
    ClosePage();
    DestroyWindow(owner_);
    DeleteEntry();
  }

  // g_installDir holds no terminator beforehand, so that the page must
  // leave a terminated text there in every case.
  HWND OpenPage() {
    memset(g_installDir, 'Z', sizeof g_installDir);
    page_ = CreateDialogParamA(g_hInstance, MAKEINTRESOURCEA(IDD_MODE_PAGE), owner_, ModeDlgProc, 0);
    return page_;
  }

  void ClosePage() {
    if (page_) DestroyWindow(page_);
    page_ = NULL;
  }

  HWND owner_ = NULL;
  HWND page_ = NULL;
};

void ExpectChecked(HWND page, int checkedId, Caller at = {}) {
  testing::ScopedTrace trace(at.file, at.line, "called here");
  const int radios[] = {IDC_MODE_INSTALL, IDC_MODE_RUN, IDC_MODE_REPAIR, IDC_MODE_REMOVE};
  for (int id : radios)
    EXPECT_EQ(id == checkedId ? BST_CHECKED : BST_UNCHECKED, SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0))
        << "radio button " << id;
}

TEST_F(ModePage, OffersRepairAndRemoveOnlyForAReadableEntry) {
  ASSERT_TRUE(SetEnvironmentVariableA("VANTOREL_TEST_APPS", "C:\\Программы"));
  ASSERT_TRUE(SetEnvironmentVariableA("VANTOREL_TEST_LONG", Pattern(251).c_str()));
  for (const EntryCase& c : kEntryCases) {
    SCOPED_TRACE(c.label);
    if ((c.where == kMirrorOnly || c.where == kNativeAndMirror) && !g_is64BitOs) {
      // A 32-bit system has one registry view: nothing to tell apart.
      continue;
    }
    DeleteEntry();

    std::string pattern;
    const void* data = c.data;
    DWORD bytes = c.dataBytes < 0 ? (DWORD)strlen(c.data) + 1 : (DWORD)c.dataBytes;
    if (!c.data) {
      pattern = Pattern(c.patternLength);
      data = pattern.c_str();
      bytes = (DWORD)pattern.size() + (c.patternTerminated ? 1 : 0);
    }
    switch (c.where) {
      case kNoKey:
        break;
      case kKeyWithoutValue:
        ASSERT_EQ(ERROR_SUCCESS, WriteEntry(KEY_WOW64_64KEY, false, 0, NULL, 0));
        break;
      case kNativeView:
        ASSERT_EQ(ERROR_SUCCESS, WriteEntry(KEY_WOW64_64KEY, true, c.type, data, bytes));
        break;
      case kMirrorOnly:
        ASSERT_EQ(ERROR_SUCCESS, WriteEntry(KEY_WOW64_32KEY, true, c.type, data, bytes));
        break;
      case kNativeAndMirror:
        ASSERT_EQ(ERROR_SUCCESS, WriteEntry(KEY_WOW64_64KEY, true, c.type, data, bytes));
        ASSERT_EQ(ERROR_SUCCESS, WriteEntry(KEY_WOW64_32KEY, true, REG_SZ, kMirrorText, sizeof kMirrorText));
        break;
    }

    HWND page = OpenPage();
    ASSERT_TRUE(page != NULL) << "CreateDialogParam failed, error " << GetLastError();

    ASSERT_TRUE(memchr(g_installDir, 0, sizeof g_installDir) != NULL) << "g_installDir is not terminated";
    if (c.found) {
      EXPECT_STREQ(c.data ? c.expected : pattern.c_str(), g_installDir);
    } else {
      EXPECT_STREQ("", g_installDir);
    }
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_MODE_INSTALL)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_MODE_RUN)));
    EXPECT_EQ(c.found, IsWindowEnabled(GetDlgItem(page, IDC_MODE_REPAIR)) != FALSE) << "Восстановить";
    EXPECT_EQ(c.found, IsWindowEnabled(GetDlgItem(page, IDC_MODE_REMOVE)) != FALSE) << "Удалить";
    ExpectChecked(page, IDC_MODE_INSTALL);
    EXPECT_TRUE(g_mode.install);
    ClosePage();
  }
}

TEST_F(ModePage, OpensHiddenCentredWithItsOwnTaskbarButton) {
  HWND page = OpenPage();
  ASSERT_TRUE(page != NULL) << "CreateDialogParam failed, error " << GetLastError();

  char caption[64] = "";
  GetWindowTextA(page, caption, sizeof caption);
  EXPECT_STREQ("Установка приложения Vantorel", caption);
  LONG style = GetWindowLongA(page, GWL_STYLE);
  EXPECT_FALSE(style & WS_VISIBLE);
  EXPECT_FALSE(style & WS_SYSMENU) << "the page must have no close box";
  EXPECT_EQ(WS_CAPTION, style & WS_CAPTION);
  EXPECT_TRUE(GetWindowLongA(page, GWL_EXSTYLE) & WS_EX_APPWINDOW);
  EXPECT_EQ(owner_, GetWindow(page, GW_OWNER));

  // Nothing saved in g_wndPos: DS_CENTER puts the page in the middle of
  // the work area.
  RECT work, rect;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  ASSERT_TRUE(GetWindowRect(page, &rect));
  int centreX = (work.left + work.right) / 2, centreY = (work.top + work.bottom) / 2;
  EXPECT_NEAR(centreX, (rect.left + rect.right) / 2, 1);
  EXPECT_NEAR(centreY, (rect.top + rect.bottom) / 2, 1);

  // Shown and focused as the owner window does it: "Далее >" has the focus.
  ShowWindow(page, SW_SHOW);
  SetFocus(page);
  EXPECT_EQ(GetDlgItem(page, IDC_MODE_NEXT), GetFocus());
}

TEST_F(ModePage, OpensAtASavedPlacement) {
  g_wndPos.valid = true;
  g_wndPos.placement.rcNormalPosition.left = 123;
  g_wndPos.placement.rcNormalPosition.top = 77;
  HWND page = OpenPage();
  g_wndPos = CWndPos();
  ASSERT_TRUE(page != NULL) << "CreateDialogParam failed, error " << GetLastError();
  RECT rect;
  ASSERT_TRUE(GetWindowRect(page, &rect));
  EXPECT_EQ(123, rect.left);
  EXPECT_EQ(77, rect.top);
}

}  // namespace
