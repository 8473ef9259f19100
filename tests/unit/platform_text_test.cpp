// The boundary between the installer's code page 1251 texts and the
// platform: exact conversions, and the wrappers that must give the platform
// the letters that were meant whatever the system's ANSI code page. Every
// check of what landed on the machine is made with the wide functions, so
// that the tests mean the same under 1251 and under any other code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>

#include "resources/resource_ids.h"
#include "shell/platform_text.h"

namespace {

// Tests fill an output buffer with this before a call, hand the call a smaller size than the
// buffer has, and then expect the cells beyond that size to hold it still. A write past the stated
// size therefore shows up as a changed cell.
const char kSentinel = '#';
const wchar_t kSentinelW = L'#';

// Code page 1251 as Windows defines it: byte, then the character it stands
// for. Every byte but 0x98, which 1251 leaves undefined.
std::wstring Cp1251Table() {
  // Indexed by byte minus 0x80 and read only for bytes 0x80 to 0xBF, the first 64 entries. The
  // slot for 0x98 must stay, though the loop below skips that byte: without it every later entry
  // would move down by one.
  static const wchar_t kUpper[128] = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
      0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
      0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
      0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
      0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
  };
  std::wstring table;
  // Starts at 1 because a zero byte would end the text when it is passed as a C string. Leaving
  // out 0x98 too gives 254 letters.
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == 0x98) continue;
    // Three ranges: ASCII maps to itself, the middle quarter goes through the table, and from 0xC0
    // on the letters run in Unicode's order. Byte 0xB9 takes entry 57, 0x2116; byte 0xC4 gives
    // 0x0410 + 4 = 0x0414, the letter Д.
    wchar_t c = byte < 0x80 ? wchar_t(byte) : byte < 0xC0 ? kUpper[byte - 0x80] : wchar_t(0x0410 + byte - 0xC0);
    table += c;
  }
  return table;
}

// The same bytes in the same order as Cp1251Table, with the same one left out, so that position i
// in one text is the counterpart of position i in the other. Change the two loops together.
std::string Cp1251Bytes() {
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte)
    if (byte != 0x98) bytes += char(byte);
  return bytes;
}

// Converts all 254 letters in one call each way and compares with the table written out above, not
// with the platform's own conversion. The 300 cells leave room for the letters and the terminator.
TEST(Convert1251, EveryLetterOf1251BothWays) {
  const std::string bytes = Cp1251Bytes();
  const std::wstring table = Cp1251Table();
  wchar_t wide[300];
  ASSERT_TRUE(Convert1251ToWide(bytes.c_str(), wide, 300));
  EXPECT_EQ(table, std::wstring(wide));
  // The comparison of the whole texts has already decided the result; this loop is there to name,
  // in hex, the byte whose letter came out wrong.
  for (size_t i = 0; i < table.size(); ++i)
    EXPECT_EQ(table[i], wide[i]) << "byte " << std::hex << (unsigned)(unsigned char)bytes[i];
  char back[300];
  ASSERT_TRUE(ConvertWideTo1251(table.c_str(), back, sizeof back));
  EXPECT_EQ(bytes, std::string(back));
  EXPECT_EQ(0u, FirstCharacterOutside1251(table.c_str()));
}

struct NarrowCase {
  const char* label;
  std::wstring wide;
  // The first character 1251 lacks, as a code point and not as a UTF-16 unit. A surrogate pair
  // counts as one: 0xD83D 0xDE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without
  // its partner is named by its own value.
  unsigned long outside;  // the character named; 0 when it converts
};

// What 1251 lacks is refused, never replaced: a best fit would turn "é"
// into "e" and a folder into another folder, a default character into "?".
TEST(Convert1251, CharactersOutside1251AreRefusedAndNamed) {
  // Each text is shorter than the 32 bytes offered below, so a refusal here comes from a character
  // and not from the length. In the decomposed case и itself converts, which is why the breve
  // after it is the one named.
  const NarrowCase cases[] = {
      {"Chinese", L"C:\\Users\\\x5F20\x4F1F\\Temp", 0x5F20},
      {"a Latin letter 1251 lacks (best fit: e)", L"Caf\xE9", 0xE9},
      {"Greek", L"\x0391\x0392", 0x0391},
      {"U+0098, which 1251 leaves undefined", L"x\x0098y", 0x98},
      {"a pair of surrogates", L"a\xD83D\xDE00", 0x1F600},
      {"a lone surrogate", L"a\xD800z", 0xD800},
      {"decomposed: и and a combining breve, not й", L"\x0438\x0306", 0x0306},
      {"Cyrillic and signs 1251 has", L"Руководство №1 — «€»", 0},
  };
  for (const NarrowCase& c : cases) {
    SCOPED_TRACE(c.label);
    // Twice the size the call is told about: the upper 32 bytes are the guard checked at the end
    // of the case.
    char out[64];
    memset(out, kSentinel, sizeof out);
    // Cleared so that the code read after a refusal must have been set by the conversion and
    // cannot be left over from an earlier call.
    SetLastError(0);
    bool converted = ConvertWideTo1251(c.wide.c_str(), out, 32);
    EXPECT_EQ(c.outside == 0, converted);
    EXPECT_EQ(c.outside, FirstCharacterOutside1251(c.wide.c_str()));
    if (!converted) {
      EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
      // A refusal leaves an empty text, not the letters converted before the bad one: for "Café"
      // the buffer must not hold "Caf".
      EXPECT_STREQ("", out);
    }
    for (size_t i = 32; i < sizeof out; ++i) ASSERT_EQ(kSentinel, out[i]) << "written past the buffer at " << i;
  }
}

// The other direction of the same rule: the byte 0x98 must not come through as U+0098, and the
// letter before it must not remain in the output. The first cell has to be a terminator.
TEST(Convert1251, TheUndefinedByteIsRefused) {
  wchar_t wide[8];
  wmemset(wide, kSentinelW, 8);
  SetLastError(0);
  EXPECT_FALSE(Convert1251ToWide("a\x98z", wide, 8));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  EXPECT_EQ(0, wide[0]);
}

struct BoundCase {
  const char* label;
  size_t length;  // letters, without the terminator
  bool fits;
};

// A buffer of MAX_PATH holds 259 letters and the terminator, in bytes and
// in wide characters alike; one more is refused whole, never cut, and
// nothing is written past the buffer.
TEST(Convert1251, TextsAtAndPastTheBuffer) {
  // MAX_PATH is 260, so the cases stand on both sides of the limit: 259 letters and a terminator
  // fill the buffer exactly, 260 letters would need 261 cells.
  const BoundCase cases[] = {
      {"empty", 0, true},
      {"258", MAX_PATH - 2, true},
      {"259, the most", MAX_PATH - 1, true},
      {"260", MAX_PATH, false},
      {"1000", 1000, false},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The same letter in both forms, repeated c.length times, so one text serves as the input of
    // one direction and the expected output of the other.
    std::string text(c.length, '\xC4');      // Д
    std::wstring wideText(c.length, L'Д');
    wchar_t wide[MAX_PATH + 8];
    wmemset(wide, kSentinelW, MAX_PATH + 8);
    SetLastError(0);
    EXPECT_EQ(c.fits, Convert1251ToWide(text.c_str(), wide, MAX_PATH));
    // When the text does not fit, the expected value is the empty string. A cut text of 259
    // letters would fail here even if the call had returned false.
    EXPECT_EQ(c.fits ? wideText : std::wstring(), std::wstring(wide));
    if (!c.fits) {
      EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    }
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(kSentinelW, wide[i]) << "written past at " << i;

    char narrow[MAX_PATH + 8];
    memset(narrow, kSentinel, sizeof narrow);
    SetLastError(0);
    EXPECT_EQ(c.fits, ConvertWideTo1251(wideText.c_str(), narrow, MAX_PATH));
    EXPECT_EQ(c.fits ? text : std::string(), std::string(narrow));
    if (!c.fits) {
      EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    }
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(kSentinel, narrow[i]) << "written past at " << i;
  }
}

struct NamesCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(SameNames1251, IgnoreCaseForEveryAlphabetOf1251) {
  // The narrow literals hold one byte per letter, so this source has to be compiled with 1251 as
  // the character set of its narrow strings. In UTF-8 each Cyrillic letter would take two bytes,
  // and the comparisons and counted lengths in these tests would no longer hold.
  const NamesCase cases[] = {
      {"Руководство.txt", "РУКОВОДСТВО.TXT", true},
      {"ёлка", "ЁЛКА", true},
      {"їжак ґанок є і ў", "ЇЖАК ҐАНОК Є І Ў", true},
      {"ђак љ њ ћ џ ѓ ќ ј ѕ", "ЂАК Љ Њ Ћ Џ Ѓ Ќ Ј Ѕ", true},
      {"Orvelstane", "ORVELSTANE", true},
      {"Орвелстейн", "Орвелстеин", false},
      {"Папка", "Папка1", false},
      {"е", "ё", false},
      {"", "", true},
      {"\x98", "\x98", true},
      {"a\x98", "A\x98", false},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.same, SameNames1251(c.a, c.b));
    // Swapping the arguments must not change the answer. This matters most for "Папка" and
    // "Папка1", where one text is the beginning of the other and a comparison that stopped at the
    // end of its first argument would call them the same.
    EXPECT_EQ(c.same, SameNames1251(c.b, c.a));
  }
  // Counted: the first part of a longer text.
  EXPECT_TRUE(SameNames1251("C:\\Программы\\Orvelstane", 12, "c:\\программыX", 12));
}

// With no backslash the whole text is the name; with one at the very end the name is empty, and
// the folder before it is not given instead.
TEST(PathFindFileName1251, TheTextAfterTheLastBackslash) {
  EXPECT_STREQ("Руководство.txt", PathFindFileName1251("C:\\Программы\\docs\\Руководство.txt"));
  EXPECT_STREQ("файл", PathFindFileName1251("файл"));
  EXPECT_STREQ("", PathFindFileName1251("C:\\Папка\\"));
}

// A scratch folder below C:\ with a Cyrillic name, removed afterwards by
// the wide functions.
class PlatformFiles : public ::testing::Test {
 protected:
  // The process id in the name keeps runs at the same time apart, and creation fails if the folder
  // is already there. It needs the right to create folders in the root of C:. The name is kept in
  // both forms, the 1251 one for the wrappers and the wide one for the checks.
  void SetUp() override {
    folder_ = L"C:\\vantorel_platform_" + std::to_wstring(GetCurrentProcessId()) + L"_Папка";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), NULL));
    ASSERT_TRUE(ConvertWideTo1251(folder_.c_str(), folder1251_, MAX_PATH));
  }
  // Clears one level only. Files go one by one, but a subfolder is removed just if it is empty, so
  // a test that puts files into a subfolder has to take them out itself or the scratch folder
  // stays behind.
  void TearDown() override {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        std::wstring path = folder_ + L"\\" + found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
          // DeleteFileW refuses a read-only file, and a test that stops between setting and
          // clearing that attribute would leave one.
          SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
          // A program a test started may still be ending.
          for (int attempt = 0; attempt < 200 && !DeleteFileW(path.c_str()); ++attempt) Sleep(50);
        } else if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) {
          // Reached for real subfolders only; the entries for the folder itself and its parent are
          // filtered out by name just above.
          RemoveDirectoryW(path.c_str());
        }
      } while (FindNextFileW(search, &found));
      // The search is closed before the folder is removed, since an open search handle can keep
      // the folder in place.
      FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
  }
  // In builds the 1251 path given to the wrappers, InW the same path for the wide checks. A test
  // has to spell the name alike in both, as each literal is the control for the other.
  std::string In(const char* name) const { return std::string(folder1251_) + "\\" + name; }
  std::wstring InW(const wchar_t* name) const { return folder_ + L"\\" + name; }

  std::wstring folder_;
  char folder1251_[MAX_PATH];
};

// True for files and folders alike. It asks the wide function directly, so a wrapper that mangled
// a name on creating it and again on looking it up would not pass unnoticed.
bool ExistsW(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// One chain of calls in which each step uses what the step before it made: create, move into the
// new folder, copy out, change attributes, delete. After the steps that make something, the wide
// functions look for the result under its Cyrillic name.
TEST_F(PlatformFiles, NamesLandAsTheLettersMeant) {
  HANDLE file = CreateFile1251(In("Руководство.txt").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  CloseHandle(file);
  EXPECT_TRUE(ExistsW(InW(L"Руководство.txt")));
  // Asked for in the other case on purpose: the file system ignores case for Cyrillic letters too,
  // but only finds the file if the letters themselves arrived intact.
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributes1251(In("руководство.TXT").c_str()));

  ASSERT_TRUE(CreateDirectory1251(In("Документация").c_str(), NULL));
  EXPECT_TRUE(ExistsW(InW(L"Документация")));
  ASSERT_TRUE(MoveFileEx1251(In("Руководство.txt").c_str(), In("Документация\\Справка.txt").c_str(), 0));
  EXPECT_TRUE(ExistsW(InW(L"Документация\\Справка.txt")));
  ASSERT_TRUE(CopyFile1251(In("Документация\\Справка.txt").c_str(), In("Копия.txt").c_str(), TRUE));
  EXPECT_TRUE(ExistsW(InW(L"Копия.txt")));
  ASSERT_TRUE(SetFileAttributes1251(In("Копия.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesW(InW(L"Копия.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // The read-only attribute has to go before the deletion below, which would otherwise be refused.
  ASSERT_TRUE(SetFileAttributes1251(In("Копия.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  ASSERT_TRUE(DeleteFile1251(In("Копия.txt").c_str()));
  ASSERT_TRUE(DeleteFile1251(In("Документация\\Справка.txt").c_str()));
  // Works only on an empty folder, hence the deletion of Справка.txt first.
  ASSERT_TRUE(RemoveDirectory1251(In("Документация").c_str()));
  EXPECT_FALSE(ExistsW(InW(L"Документация")));

  char full[MAX_PATH];
  // The path is resolved as text: "Папка2\.." cancels out although no such folder exists, leaving
  // the scratch folder and файл.
  ASSERT_NE(0u, GetFullPathName1251(In("Папка2\\..\\файл").c_str(), MAX_PATH, full));
  EXPECT_EQ(In("файл"), std::string(full));
}

// The undefined byte 0x98 makes the path unconvertible. Each wrapper then has to fail with its own
// kind of failure value: INVALID_FILE_ATTRIBUTES, INVALID_HANDLE_VALUE or FALSE.
TEST_F(PlatformFiles, AnArgumentThatIsNo1251TextFailsTheCall) {
  SetLastError(0);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributes1251(In("a\x98").c_str()));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE,
            CreateFile1251(In("a\x98").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL));
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
  EXPECT_FALSE(CreateDirectory1251(In("b\x98").c_str(), NULL));
  // Looks for the folder under U+0098, the name it would have got had the byte been passed through
  // unchanged.
  EXPECT_FALSE(ExistsW(InW(L"b\x0098")));
}

// A name the search finds but 1251 cannot hold is reported as such, with
// its exact wide name, never as the name of some other file.
TEST_F(PlatformFiles, FoundNamesOutside1251AreReportedNotMangled) {
  // Made through the wide function, because the last two names have no 1251 spelling that a
  // wrapper could be given. Five bytes go into each file so that the reported size can be checked
  // as well.
  const std::wstring names[] = {L"Руководство.txt", L"\x4E2D\x6587.txt", L"Caf\xE9.txt"};
  for (const std::wstring& name : names) {
    HANDLE file = CreateFileW(InW(name.c_str()).c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, "12345", 5, &written, NULL);
    CloseHandle(file);
  }
  int seen = 0;
  FindData1251 found;
  HANDLE search = FindFirstFile1251(In("*.txt").c_str(), &found);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  do {
    std::wstring wide = found.wideName;
    SCOPED_TRACE(found.name);
    EXPECT_EQ(5u, found.size);
    EXPECT_FALSE(found.attributes & FILE_ATTRIBUTE_DIRECTORY);
    // Only the first name fits 1251. For the other two the narrow name must be empty and
    // nameIs1251 false, while wideName still carries the exact name.
    if (wide == names[0]) {
      EXPECT_TRUE(found.nameIs1251);
      EXPECT_STREQ("Руководство.txt", found.name);
    } else {
      EXPECT_TRUE(wide == names[1] || wide == names[2]);
      EXPECT_FALSE(found.nameIs1251);
      EXPECT_STREQ("", found.name);
    }
    ++seen;
  } while (FindNextFile1251(search, &found));
  FindClose(search);
  // The checks inside the loop say nothing about a name the search passed over; the count does.
  // All three files must be reported, including the two that 1251 cannot spell.
  EXPECT_EQ(3, seen);
}

// The environment and the folders that come from it: a value 1251 holds
// comes back in 1251; one it cannot hold is refused, and the caller gets it
// exactly as the system has it, to name it.
TEST(PlatformEnvironment, ValuesIn1251OrRefusedAndNamed) {
  struct Case {
    const char* label;
    std::wstring value;
    const char* expected;  // NULL: refused
    DWORD error;
  };
  // Must outlive the cases, which keep only a pointer to its letters.
  const std::string longest(MAX_PATH - 1, 'x');
  const Case cases[] = {
      {"Cyrillic", L"C:\\Программы\\Orvelstane", "C:\\Программы\\Orvelstane", 0},
      {"259, the most", std::wstring(MAX_PATH - 1, L'x'), longest.c_str(), 0},
      {"260", std::wstring(MAX_PATH, L'x'), NULL, ERROR_INSUFFICIENT_BUFFER},
      {"Chinese user name", L"C:\\Users\\\x5F20\x4F1F\\Temp", NULL, ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(SetEnvironmentVariableW(L"VANTOREL_PLATFORM_TEST", c.value.c_str()));
    char value[MAX_PATH + 8];
    memset(value, kSentinel, sizeof value);
    wchar_t unspellable[MAX_PATH];
    SetLastError(0);
    // On success the length is returned without the terminator; on a refusal the result is 0, the
    // text is empty and the reason is in GetLastError. The last argument receives the wide value.
    DWORD length = GetEnvironmentVariable1251("VANTOREL_PLATFORM_TEST", value, MAX_PATH, unspellable);
    if (c.expected) {
      EXPECT_EQ(strlen(c.expected), length);
      EXPECT_STREQ(c.expected, value);
      EXPECT_STREQ(L"", unspellable);
    } else {
      EXPECT_EQ(0u, length);
      EXPECT_EQ(c.error, GetLastError());
      EXPECT_STREQ("", value);
      // The wide value is handed out only when characters were the reason. For the value of 260
      // letters it stays empty, as it does on success.
      EXPECT_EQ(c.error == ERROR_NO_UNICODE_TRANSLATION ? c.value : std::wstring(), std::wstring(unspellable));
    }
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(kSentinel, value[i]) << "written past at " << i;
  }
  // Setting a variable to NULL deletes it, which sets up the check below: a variable that does not
  // exist gives its own error, distinct from both refusals above.
  SetEnvironmentVariableW(L"VANTOREL_PLATFORM_TEST", NULL);
  char value[MAX_PATH];
  SetLastError(0);
  EXPECT_EQ(0u, GetEnvironmentVariable1251("VANTOREL_PLATFORM_TEST", value, MAX_PATH));
  EXPECT_EQ(DWORD(ERROR_ENVVAR_NOT_FOUND), GetLastError());
}

// A value of a variable that is set takes its place; one that is not set
// stays as written; a result that does not fit, or that 1251 cannot hold,
// is refused.
TEST(PlatformEnvironment, ExpandedTextsIn1251OrRefused) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"VANTOREL_PLATFORM_TEST", L"C:\\Программы"));
  // 250 letters. With "\abcdefgh", 9 more, the result is 259 and just fits; the ninth letter in
  // "\abcdefghi" makes it 260 and it is refused. The limit applies to the expanded text, not to
  // the text as written.
  ASSERT_TRUE(SetEnvironmentVariableW(L"VANTOREL_PLATFORM_LONG", std::wstring(MAX_PATH - 10, L'x').c_str()));
  ASSERT_TRUE(SetEnvironmentVariableW(L"VANTOREL_PLATFORM_CHINESE", L"C:\\Users\\\x5F20\x4F1F"));
  const std::string longest = std::string(MAX_PATH - 10, 'x') + "\\abcdefgh";
  const struct {
    const char* label;
    const char* text;
    const char* expected;  // NULL: refused
    DWORD error;
  } cases[] = {
      {"no variable", "C:\\Apps", "C:\\Apps", 0},
      {"a Cyrillic value", "%VANTOREL_PLATFORM_TEST%\\Орвелстейн", "C:\\Программы\\Орвелстейн", 0},
      {"a variable not set", "%VANTOREL_PLATFORM_UNSET%\\x", "%VANTOREL_PLATFORM_UNSET%\\x", 0},
      {"259, the most", "%VANTOREL_PLATFORM_LONG%\\abcdefgh", longest.c_str(), 0},
      {"260", "%VANTOREL_PLATFORM_LONG%\\abcdefghi", NULL, ERROR_INSUFFICIENT_BUFFER},
      {"a value 1251 cannot hold", "%VANTOREL_PLATFORM_CHINESE%\\x", NULL, ERROR_NO_UNICODE_TRANSLATION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char expanded[MAX_PATH + 8];
    memset(expanded, kSentinel, sizeof expanded);
    SetLastError(0);
    DWORD length = ExpandEnvironmentStrings1251(c.text, expanded, MAX_PATH);
    if (c.expected) {
      EXPECT_EQ(strlen(c.expected), length);
      EXPECT_STREQ(c.expected, expanded);
    } else {
      EXPECT_EQ(0u, length);
      EXPECT_EQ(c.error, GetLastError());
      EXPECT_STREQ("", expanded);
    }
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(kSentinel, expanded[i]) << "written past at " << i;
  }
  // The environment belongs to the whole process, so the variables are removed again for the tests
  // that run after this one.
  SetEnvironmentVariableW(L"VANTOREL_PLATFORM_TEST", NULL);
  SetEnvironmentVariableW(L"VANTOREL_PLATFORM_LONG", NULL);
  SetEnvironmentVariableW(L"VANTOREL_PLATFORM_CHINESE", NULL);
}

// Changes TMP and TEMP for the whole process, so it gathers its results first, restores both
// variables and only then checks. A check that failed in between would otherwise be reported while
// the altered folders were still set.
TEST(PlatformEnvironment, ATemporaryFolder1251CannotHoldIsNamed) {
  wchar_t savedTmp[MAX_PATH] = L"";
  wchar_t savedTemp[MAX_PATH] = L"";
  bool hadTmp = GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH) > 0;
  bool hadTemp = GetEnvironmentVariableW(L"TEMP", savedTemp, MAX_PATH) > 0;
  const wchar_t kChinese[] = L"C:\\users\\\x5F20\x4F1F\\Temp";
  // Both are set because the platform looks at TMP first and falls back to TEMP.
  SetEnvironmentVariableW(L"TMP", kChinese);
  SetEnvironmentVariableW(L"TEMP", kChinese);
  char path[MAX_PATH];
  wchar_t unspellable[MAX_PATH];
  DWORD length = GetTempPath1251(MAX_PATH, path, unspellable);
  // Read at once: the calls that follow may overwrite the last error.
  DWORD error = GetLastError();
  SetEnvironmentVariableW(L"TMP", L"C:\\Временные");
  SetEnvironmentVariableW(L"TEMP", L"C:\\Временные");
  DWORD cyrillicLength = GetTempPath1251(MAX_PATH, path, NULL);
  std::string cyrillic = path;
  // NULL deletes the variable again if it was not set, or was empty, before the test.
  SetEnvironmentVariableW(L"TMP", hadTmp ? savedTmp : NULL);
  SetEnvironmentVariableW(L"TEMP", hadTemp ? savedTemp : NULL);

  EXPECT_EQ(0u, length);
  EXPECT_EQ(DWORD(ERROR_NO_UNICODE_TRANSLATION), error);
  // The platform ends the temporary folder with a backslash, so the reported name has one more
  // letter than the variable's value. The Cyrillic result below has it too.
  EXPECT_EQ(std::wstring(kChinese) + L"\\", std::wstring(unspellable));
  EXPECT_EQ("C:\\Временные\\", cyrillic);
  EXPECT_EQ(cyrillic.size(), cyrillicLength);
}

TEST(PlatformEnvironment, SystemFoldersAndTheOwnModule) {
  char system[MAX_PATH];
  wchar_t systemW[MAX_PATH];
  ASSERT_NE(0u, GetSystemDirectory1251(system, MAX_PATH));
  GetSystemDirectoryW(systemW, MAX_PATH);
  char expected[MAX_PATH];
  ASSERT_TRUE(ConvertWideTo1251(systemW, expected, MAX_PATH));
  EXPECT_STREQ(expected, system);
  // Too small a buffer is a failure, not a cut text.
  char small[4] = "###";
  SetLastError(0);
  EXPECT_EQ(0u, GetWindowsDirectory1251(small, sizeof small));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_STREQ("", small);
  EXPECT_EQ(0u, GetModuleFileName1251(NULL, small, sizeof small));
  EXPECT_STREQ("", small);
  char module[MAX_PATH];
  EXPECT_NE(0u, GetModuleFileName1251(NULL, module, MAX_PATH));
  // Ties the test to the name of its executable, compared without regard to case; building it
  // under another name makes this fail.
  EXPECT_STRCASEEQ("platform_text_test.exe", PathFindFileName1251(module));
}

// A scratch key below HKEY_CURRENT_USER, deleted afterwards.
class PlatformRegistry : public ::testing::Test {
 protected:
  // The process id in the key's name keeps parallel runs apart. The tests work through key_, while
  // path_ is for those that open or create subkeys from the root.
  void SetUp() override {
    path_ = L"Software\\VantorelPlatformTest" + std::to_wstring(GetCurrentProcessId());
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL,
                                             &key_, NULL));
  }
  // A key that has subkeys cannot be deleted by RegDeleteKeyW, so the two that tests may create go
  // first. Their results are not looked at, because the tests that create none leave nothing
  // there.
  void TearDown() override {
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, (path_ + L"\\Подраздел").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, (path_ + L"\\\x4E2D").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, path_.c_str());
  }
  HKEY key_;
  std::wstring path_;
};

// What other programs read: REG_SZ in UTF-16, the terminator counted.
TEST_F(PlatformRegistry, TextValuesAreStoredAsTheLettersMeant) {
  ASSERT_EQ(ERROR_SUCCESS, RegSetTextValue1251(key_, "DisplayName", "Орвелстейн Дравенлин"));
  ASSERT_EQ(ERROR_SUCCESS, RegSetTextValue1251(key_, "Путь", "C:\\Программы\\Orvelstane\\Vantorel"));
  // The empty name is the key's default value. An empty text is still stored with its terminator,
  // so two bytes are expected and not zero.
  ASSERT_EQ(ERROR_SUCCESS, RegSetTextValue1251(key_, "", "", REG_EXPAND_SZ));
  ASSERT_EQ(ERROR_SUCCESS, RegSetNumberValue1251(key_, "NoModify", 1));
  struct Stored {
    const wchar_t* name;
    DWORD type;
    std::wstring data;  // the terminator included
  };
  const Stored stored[] = {
      {L"DisplayName", REG_SZ, std::wstring(L"Орвелстейн Дравенлин") + L'\0'},
      {L"Путь", REG_SZ, std::wstring(L"C:\\Программы\\Orvelstane\\Vantorel") + L'\0'},
      {L"", REG_EXPAND_SZ, std::wstring(1, L'\0')},
  };
  for (const Stored& s : stored) {
    wchar_t data[MAX_PATH];
    DWORD type = 0;
    DWORD bytes = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, s.name, NULL, &type, (BYTE*)data, &bytes));
    EXPECT_EQ(s.type, type);
    // The size is checked as well as the letters: 20 letters and the terminator make 42 bytes for
    // DisplayName. A missing or doubled terminator would show here.
    ASSERT_EQ(s.data.size() * sizeof(wchar_t), bytes);
    EXPECT_EQ(s.data, std::wstring(data, bytes / sizeof(wchar_t)));
  }
  DWORD number = 0;
  DWORD bytes = sizeof number;
  EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, L"NoModify", NULL, NULL, (BYTE*)&number, &bytes));
  EXPECT_EQ(1u, number);
  SetLastError(0);
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, RegSetTextValue1251(key_, "Bad", "a\x98"));
  // The refusal must come before anything is stored: no value named Bad may exist, not even an
  // empty one.
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExW(key_, L"Bad", NULL, NULL, NULL, NULL));
}

TEST_F(PlatformRegistry, TextValuesAreReadBackOrRefused) {
  struct Case {
    const char* label;
    const wchar_t* name;
    DWORD type;
    // Written raw by RegSetValueExW with exactly this many characters, which is how the cases
    // without a terminator get into the registry.
    std::wstring data;  // as stored: with or without a terminator
    LONG status;
    const char* text;
  };
  const std::string longest(MAX_PATH - 1, '\xC4');
  // The limit counts the terminator the reader adds: 260 letters are too many even when stored
  // without one. The REG_DWORD case uses two wide characters only to obtain the four bytes that
  // type takes.
  const Case cases[] = {
      {"Cyrillic", L"a", REG_SZ, std::wstring(L"C:\\Программы") + L'\0', ERROR_SUCCESS, "C:\\Программы"},
      {"unterminated", L"b", REG_SZ, L"Vantorel", ERROR_SUCCESS, "Vantorel"},
      {"expandable", L"c", REG_EXPAND_SZ, std::wstring(L"%TEMP%\\Дравенлин") + L'\0', ERROR_SUCCESS,
       "%TEMP%\\Дравенлин"},
      {"up to the first terminator", L"d", REG_SZ, std::wstring(L"до") + L'\0' + L"после" + L'\0', ERROR_SUCCESS,
       "до"},
      {"259, the most", L"e", REG_SZ, std::wstring(MAX_PATH - 1, L'Д') + L'\0', ERROR_SUCCESS, longest.c_str()},
      {"260 unterminated", L"f", REG_SZ, std::wstring(MAX_PATH, L'Д'), ERROR_MORE_DATA, ""},
      {"260", L"g", REG_SZ, std::wstring(MAX_PATH, L'Д') + L'\0', ERROR_MORE_DATA, ""},
      {"Chinese", L"h", REG_SZ, std::wstring(L"C:\\\x4E2D") + L'\0', ERROR_NO_UNICODE_TRANSLATION, ""},
      {"a number", L"i", REG_DWORD, std::wstring(2, L'\x1'), ERROR_UNSUPPORTED_TYPE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, c.name, 0, c.type, (const BYTE*)c.data.data(),
                                            DWORD(c.data.size() * sizeof(wchar_t))));
    char name[8];
    ASSERT_TRUE(ConvertWideTo1251(c.name, name, sizeof name));
    char text[MAX_PATH + 8];
    memset(text, kSentinel, sizeof text);
    DWORD type = 0;
    EXPECT_EQ(c.status, RegQueryTextValue1251(key_, name, text, MAX_PATH, &type));
    // The type is reported on a refusal too, so a caller can tell what kind of value it could not
    // read.
    EXPECT_EQ(c.type, type);
    EXPECT_STREQ(c.text, text);
    for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) ASSERT_EQ(kSentinel, text[i]) << "written past at " << i;
  }
  char text[MAX_PATH];
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryTextValue1251(key_, "missing", text, MAX_PATH, NULL));
  // "a" was read successfully in the loop, so the not-found status afterwards shows that the
  // deletion reached that very value.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteValue1251(key_, "a"));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryTextValue1251(key_, "a", text, MAX_PATH, NULL));
}

// Values byte for byte, as an installation's record keeps them: the data of
// the text types in 1251 (every zero kept), any other as stored.
TEST_F(PlatformRegistry, ValuesByteForByteWithTextsIn1251) {
  struct Case {
    const char* label;
    DWORD type;
    std::string data;       // as given to RegSetValueEx1251 and read back
    std::wstring stored;    // what the registry holds, for the text types
  };
  // The lengths are given because a std::string built from a plain literal would stop at the first
  // zero. They count one byte per letter: "один", a zero, "два" and two zeros are 4 + 1 + 3 + 2 =
  // 10. The binary case holds 0x98, which passes because only the text types are converted.
  const Case cases[] = {
      {"REG_SZ", REG_SZ, std::string("Орвелстейн\0", 11), std::wstring(L"Орвелстейн") + L'\0'},
      {"REG_EXPAND_SZ", REG_EXPAND_SZ, std::string("%TEMP%\\Ёлка\0", 12), std::wstring(L"%TEMP%\\Ёлка") + L'\0'},
      {"REG_MULTI_SZ", REG_MULTI_SZ, std::string("один\0два\0\0", 10),
       std::wstring(L"один") + L'\0' + L"два" + L'\0' + L'\0'},
      {"REG_BINARY", REG_BINARY, std::string("\x98\x00\xFF\xC4", 4), L""},
      {"REG_DWORD", REG_DWORD, std::string("\x01\x00\x00\x00", 4), L""},
      {"empty REG_SZ", REG_SZ, std::string(), L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx1251(key_, "Значение", c.type, (const BYTE*)c.data.data(),
                                               DWORD(c.data.size())));
    BYTE raw[256];
    DWORD rawBytes = sizeof raw;
    DWORD rawType = 0;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExW(key_, L"Значение", NULL, &rawType, raw, &rawBytes));
    EXPECT_EQ(c.type, rawType);
    // Other types must be stored unchanged, byte for byte; the text types are compared as UTF-16,
    // where the zeros inside and at the end count as characters.
    if (c.type == REG_BINARY || c.type == REG_DWORD)
      EXPECT_EQ(c.data, std::string((const char*)raw, rawBytes));
    else
      EXPECT_EQ(c.stored, std::wstring((const wchar_t*)raw, rawBytes / sizeof(wchar_t)));

    DWORD type = 0;
    DWORD bytes = 0;
    // Without a buffer the call gives the size in 1251 bytes, not the size stored: 11 for the
    // REG_SZ case, where the registry holds 22.
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx1251(key_, "Значение", &type, NULL, &bytes)) << "the size";
    EXPECT_EQ(c.data.size(), bytes);
    char data[64];
    bytes = sizeof data;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueEx1251(key_, "Значение", &type, (BYTE*)data, &bytes));
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.data, std::string(data, bytes));
    // An empty value is left out, since one byte less than nothing would wrap around to a huge
    // size. For the others a buffer one byte short is refused and the full size comes back, so
    // that the caller can try again.
    if (!c.data.empty()) {
      bytes = DWORD(c.data.size() - 1);
      EXPECT_EQ(ERROR_MORE_DATA, RegQueryValueEx1251(key_, "Значение", &type, (BYTE*)data, &bytes));
      EXPECT_EQ(c.data.size(), bytes);
    }
  }
  const std::wstring chinese = std::wstring(L"\x4E2D") + L'\0';
  // Four bytes: one Chinese character and the terminator, two bytes each.
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key_, L"c", 0, REG_SZ, (const BYTE*)chinese.data(), 4));
  char data[16];
  DWORD bytes = sizeof data;
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, RegQueryValueEx1251(key_, "c", NULL, (BYTE*)data, &bytes));
  EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, RegSetValueEx1251(key_, "d", REG_SZ, (const BYTE*)"a\x98", 3));
}

TEST_F(PlatformRegistry, KeysByTheirLettersAndNamesThat1251CannotHold) {
  char path[MAX_PATH];
  ASSERT_TRUE(ConvertWideTo1251(path_.c_str(), path, MAX_PATH));
  std::string sub = std::string(path) + "\\Подраздел";
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx1251(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_WRITE, &key, NULL));
  RegCloseKey(key);
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, (path_ + L"\\Подраздел").c_str(), 0, KEY_READ, &key));
  RegCloseKey(key);
  // Created by the wide function, as its name has no 1251 spelling.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(key_, L"\x4E2D", 0, NULL, 0, KEY_WRITE, NULL, &key, NULL));
  RegCloseKey(key);

  // Whatever order the registry gives them in: the Cyrillic name as it is,
  // the Chinese one reported and not spelt as some other name.
  int cyrillic = -1;
  int unspellable = 0;
  char name[MAX_PATH];
  DWORD index = 0;
  // A name 1251 cannot hold still takes up an index and gives its own status, so the loop goes on
  // past it and ends only at ERROR_NO_MORE_ITEMS. A caller that stopped at the first failure would
  // miss the keys after it.
  for (LONG status; (status = RegEnumKeyEx1251(key_, index, name, MAX_PATH)) != ERROR_NO_MORE_ITEMS; ++index) {
    if (status == ERROR_SUCCESS) {
      EXPECT_STREQ("Подраздел", name);
      cyrillic = int(index);
    } else {
      EXPECT_EQ(ERROR_NO_UNICODE_TRANSLATION, status);
      EXPECT_STREQ("", name);
      ++unspellable;
    }
    // Two subkeys exist, so indices 0 and 1 are allowed. The limit also ends the loop if the final
    // status never comes.
    ASSERT_LT(index, 2u);
  }
  ASSERT_NE(-1, cyrillic);
  EXPECT_EQ(1, unspellable);
  // The nine letters of Подраздел do not fit into 4 bytes. The index from the loop is still good,
  // as no key was added or removed since.
  EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyEx1251(key_, DWORD(cyrillic), name, 4));

  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx1251(HKEY_CURRENT_USER, sub.c_str(), 0, KEY_READ, &key));
  RegCloseKey(key);
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyEx1251(HKEY_CURRENT_USER, sub.c_str(), 0));
  EXPECT_NE(ERROR_SUCCESS,
            RegOpenKeyExW(HKEY_CURRENT_USER, (path_ + L"\\Подраздел").c_str(), 0, KEY_READ, &key));
}

// The results of a program start as WinExec gives them, on which the
// launch-failure texts depend (2, 3, 11, and the rest): the same as the
// platform's own WinExec for every ASCII command, and a start under a
// Cyrillic name that the ANSI function could make only under 1251.
TEST_F(PlatformFiles, ProgramStartsGiveWinExecsResults) {
  char self[MAX_PATH];
  ASSERT_NE(0u, GetModuleFileName1251(NULL, self, MAX_PATH));
  // Not an exe, under an exe's name.
  HANDLE file = CreateFileW(InW(L"bad.exe").c_str(), GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  DWORD written = 0;
  WriteFile(file, "not a program", 13, &written, NULL);
  CloseHandle(file);
  char ascii[MAX_PATH];
  // Plain ASCII on purpose: the platform's WinExec takes ANSI text and can serve as the reference
  // only where every code page spells the path alike.
  snprintf(ascii, sizeof ascii, "C:\\vantorel_platform_ascii_%lu", GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(ascii, NULL));
  std::string bad = std::string(ascii) + "\\bad.exe";
  // Widening the path byte by byte is correct only because it is ASCII.
  ASSERT_TRUE(CopyFileW(InW(L"bad.exe").c_str(), std::wstring(bad.begin(), bad.end()).c_str(), TRUE));

  // Both constants are markers and not expected results. WinExec reports success by some value
  // above 31, so 32 here means "compare with 31", while 0 means that the two results need only
  // agree.
  const UINT kStarted = 32;        // any result above 31
  const UINT kAsThePlatform = 0;   // whatever WinExec gives
  struct Case {
    const char* label;
    std::string command;
    UINT result;
  };
  // The filter excludes every test, so the started copy ends at once. Without it the copy would
  // run this test as well and start further copies of itself. The quotes keep a path with spaces
  // together.
  const std::string quietSelf = "\"" + std::string(self) + "\" --gtest_filter=-*";
  const Case cases[] = {
      {"missing file", "\"" + std::string(ascii) + "\\missing.exe\"", ERROR_FILE_NOT_FOUND},
      // Windows says ERROR_PATH_NOT_FOUND; Wine's search says the file.
      {"missing folder", "\"C:\\vantorel_no_such_folder\\x\\missing.exe\"", kAsThePlatform},
      {"not a program", "\"" + bad + "\"", ERROR_BAD_FORMAT},
      {"a program", quietSelf, kStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each command really runs twice, once through the platform and once through the wrapper, and
    // for failures the two codes must be equal.
    UINT platform = WinExec(c.command.c_str(), SW_HIDE);
    UINT ours = WinExec1251(c.command.c_str(), SW_HIDE);
    if (c.result == kStarted) {
      EXPECT_GT(platform, 31u);
      EXPECT_GT(ours, 31u);
    } else {
      if (c.result != kAsThePlatform) {
        EXPECT_EQ(c.result, platform);
      }
      EXPECT_EQ(platform, ours);
    }
  }
  DeleteFileA(bad.c_str());
  RemoveDirectoryA(ascii);

  // The test program itself serves as the program to start, copied under a Cyrillic name.
  // WinExec1251 hands back no process to wait for, so the copy may still be running at the end of
  // the test; TearDown retries its deletion for up to 200 × 50 ms, ten seconds.
  ASSERT_TRUE(CopyFile1251(self, In("Программа.exe").c_str(), TRUE));
  EXPECT_GT(WinExec1251(("\"" + In("Программа.exe") + "\" --gtest_filter=-*").c_str(), SW_HIDE), 31u);
  EXPECT_EQ(UINT(ERROR_FILE_NOT_FOUND), WinExec1251(("\"" + In("Нет.exe") + "\"").c_str(), SW_HIDE));
  // A command that cannot be converted gives the same result as a missing file, so the caller
  // meets one of the codes it already knows.
  EXPECT_EQ(UINT(ERROR_FILE_NOT_FOUND), WinExec1251("\"a\x98.exe\"", SW_HIDE));

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // The Cyrillic path goes in three times: as the program, within the command line and, as its
  // folder, for the working directory. The start fails if one of them is mangled in a way that
  // matters to the platform.
  ASSERT_TRUE(CreateProcess1251(In("Программа.exe").c_str(),
                                ("\"" + In("Программа.exe") + "\" --gtest_filter=-*").c_str(), FALSE, 0,
                                folder1251_, &startup, &process));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 60000));
  // CreateProcess hands over two handles, the thread's and the process's, and the caller has to
  // close both.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// A Unicode window shows the letters meant: the class, its title and a
// control's text (a label numbered as the progress page's path of the file
// it writes), read back by the wide functions.
TEST(PlatformWindows, TitlesAndTextsShowTheLettersMeant) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // The wide default procedure, although the structure is the ANSI one. It is what keeps the
  // title, and the ANSI version would pass the text through the system's code page.
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleA(NULL);
  windowClass.lpszClassName = "Vantorel platform test";
  ASSERT_NE(0, RegisterClassEx1251(&windowClass));
  HWND window = CreateWindowEx1251(0, "Vantorel platform test", "Установка приложения Vantorel", 0,
                                   CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, NULL, NULL, GetModuleHandleA(NULL), NULL);
  ASSERT_TRUE(window != NULL);
  // Decided by how the class was registered, not by how the window was created, so this checks
  // RegisterClassEx1251.
  EXPECT_TRUE(IsWindowUnicode(window));
  wchar_t title[64];
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(L"Установка приложения Vantorel", title);
  EXPECT_EQ(window, FindWindowW(L"Vantorel platform test", L"Установка приложения Vantorel"));
  ASSERT_TRUE(SetWindowText1251(window, "Удаление Vantorel"));
  GetWindowTextW(window, title, 64);
  EXPECT_STREQ(L"Удаление Vantorel", title);
  // For a child window the menu parameter carries the control's number, by which
  // SetDlgItemText1251 and GetDlgItemTextW find the label below.
  HWND label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window, (HMENU)IDC_PROGRESS_FILE_PATH, NULL, NULL);
  ASSERT_TRUE(label != NULL);
  ASSERT_TRUE(SetDlgItemText1251(window, IDC_PROGRESS_FILE_PATH, "C:\\Программы\\docs\\ru\\Руководство.txt"));
  wchar_t text[64];
  GetDlgItemTextW(window, IDC_PROGRESS_FILE_PATH, text, 64);
  EXPECT_STREQ(L"C:\\Программы\\docs\\ru\\Руководство.txt", text);
  // The window goes first, taking the label with it: a class cannot be unregistered while a window
  // of it exists.
  DestroyWindow(window);
  UnregisterClassW(L"Vantorel platform test", GetModuleHandleA(NULL));
}

}  // namespace
