// Checks of the test bench, not of the installer: if one of these fails, the
// installer's own tests in the same prefix would fail for the wrong reason.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>

namespace {

std::string Environment(const char* name) {
    char value[MAX_PATH] = "";
    DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : "";
}

// The ANSI code page of every program of the prefix is the one its CTest
// entry names (VANTOREL_PREFIX_CODEPAGE, cmake/WineTests.cmake): 1251 as a
// Russian Windows (LANG=ru_RU.UTF-8 with that locale generated on the
// host), 1252 as a Western one (C.UTF-8). Wine takes it from each process's
// Unix locale, so a program that a Windows program starts is asked too.
TEST(Bench, AnsiCodePageIsThePrefixs) {
    std::string expected = Environment("VANTOREL_PREFIX_CODEPAGE");
    ASSERT_TRUE(expected == "1251" || expected == "1252")
        << "VANTOREL_PREFIX_CODEPAGE is \"" << expected << "\"; run this test through ctest";
    EXPECT_EQ(std::stoul(expected), GetACP());

    char probe[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, probe, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    std::string path(probe, length);
    path = path.substr(0, path.find_last_of('\\') + 1) + "acp_probe.exe";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    ASSERT_TRUE(CreateProcessA(path.c_str(), NULL, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &child))
        << path << ": error " << GetLastError();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(child.hProcess, 60000));
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_EQ(std::stoul(expected), code) << "the code page of a program started by a Windows program";
}

// The Russian texts are compiled in code page 1251, whatever the system's.
TEST(Bench, RussianTextsAreCodePage1251) {
    const char text[] = "Установить";
    ASSERT_EQ(10u, strlen(text)) << "source not compiled with -fexec-charset=CP1251";
    WCHAR wide[16] = {};
    ASSERT_EQ(11, MultiByteToWideChar(1251, MB_ERR_INVALID_CHARS, text, -1, wide, 16));
    EXPECT_EQ(0x0423, wide[0]);  // CYRILLIC CAPITAL LETTER U
}

// The null graphics driver: windows exist and take messages although there
// is no display.
TEST(Bench, WindowsWorkWithoutDisplay) {
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 100, 20,
                                NULL, NULL, GetModuleHandleA(NULL), NULL);
    ASSERT_TRUE(edit != NULL) << "CreateWindowEx failed, error " << GetLastError();
    const char text[] = "Далее >";
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)text);
    char back[32];
    memset(back, '#', sizeof back);
    EXPECT_EQ((LRESULT)strlen(text), SendMessageA(edit, WM_GETTEXT, sizeof back, (LPARAM)back));
    EXPECT_STREQ(text, back);
    ShowWindow(edit, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(edit));
    EXPECT_TRUE(DestroyWindow(edit));
}

// Each prefix is the kind that its CTest entry says (VANTOREL_PREFIX_KIND,
// cmake/WineTests.cmake).
TEST(Bench, PrefixIsTheNamedKind) {
    std::string kind = Environment("VANTOREL_PREFIX_KIND");
    ASSERT_FALSE(kind.empty()) << "VANTOREL_PREFIX_KIND is not set; run this test through ctest";

    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));

    if (kind == "win64") {
        EXPECT_EQ(PROCESSOR_ARCHITECTURE_AMD64, info.wProcessorArchitecture);
        BOOL wow64 = FALSE;
        EXPECT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
        EXPECT_TRUE(wow64);
    } else if (kind == "win32" || kind == "winxp") {
        EXPECT_EQ(PROCESSOR_ARCHITECTURE_INTEL, info.wProcessorArchitecture);
    } else {
        FAIL() << "unknown VANTOREL_PREFIX_KIND " << kind;
    }
    if (kind == "winxp") {
        EXPECT_EQ(5u, version.dwMajorVersion);
        EXPECT_EQ(1u, version.dwMinorVersion);
    } else {
        EXPECT_GE(version.dwMajorVersion, 6u);
    }
}

// The window theme is as the entry says (VANTOREL_PREFIX_THEME): off in the
// prefixes where the tests run fast, on where they run as users see it.
// uxtheme answers from the prefix's ThemeManager setting.
TEST(Bench, WindowThemeIsAsNamed) {
    std::string theme = Environment("VANTOREL_PREFIX_THEME");
    ASSERT_TRUE(theme == "on" || theme == "off") << "VANTOREL_PREFIX_THEME is \"" << theme << "\"";
    HMODULE uxtheme = LoadLibraryA("uxtheme.dll");
    ASSERT_TRUE(uxtheme != NULL) << "error " << GetLastError();
    typedef BOOL(WINAPI * IsThemeActiveFunction)();
    IsThemeActiveFunction isThemeActive = (IsThemeActiveFunction)GetProcAddress(uxtheme, "IsThemeActive");
    ASSERT_TRUE(isThemeActive != NULL);
    EXPECT_EQ(theme == "on", isThemeActive() != FALSE);
    FreeLibrary(uxtheme);
}

}  // namespace
