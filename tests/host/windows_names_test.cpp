// The name rules and the case folding on their own, with the near misses
// that a rule written too broadly would refuse.
#include <gtest/gtest.h>

#include <string>

#include "tools/packer/codepage.h"
#include "tools/packer/windows_names.h"

namespace {

TEST(WindowsNameRules, RefusesWhatWindowsCannotHoldAndKeepsNearMisses) {
  struct Case {
    const char* name;
    const char* problem;  // "" when Windows can hold the name
  };
  const Case cases[] = {
      {"readme.txt", ""},
      {".hidden", ""},
      {"a.b.c", ""},
      {"with space.txt", ""},
      {"CONSOLE.txt", ""},
      {"con-fig.ini", ""},
      {"COM0", ""},
      {"COM10", ""},
      {"LPT", ""},
      {"xCON", ""},
      {"nul", "is a reserved device name on Windows"},
      {"Nul.tar.gz", "is a reserved device name on Windows"},
      {"PRN", "is a reserved device name on Windows"},
      {"aux", "is a reserved device name on Windows"},
      {"com9.txt", "is a reserved device name on Windows"},
      {"LPT1", "is a reserved device name on Windows"},
      {"CON  .log", "is a reserved device name on Windows"},
      {"x.", "ends with a dot, which Windows drops from names"},
      {"..", "ends with a dot, which Windows drops from names"},
      {"x ", "ends with a space, which Windows drops from names"},
      {"a\x1f" "b", "has a control character, which Windows does not allow in names"},
      {"a\nb", "has a control character, which Windows does not allow in names"},
      {"a<b", "has the character '<', which Windows does not allow in names"},
      {"a>b", "has the character '>', which Windows does not allow in names"},
      {"a:b", "has the character ':', which Windows does not allow in names"},
      {"a\"b", "has the character '\"', which Windows does not allow in names"},
      {"a/b", "has the character '/', which Windows does not allow in names"},
      {"a\\b", "has the character '\\', which Windows does not allow in names"},
      {"a|b", "has the character '|', which Windows does not allow in names"},
      {"a?b", "has the character '?', which Windows does not allow in names"},
      {"a*b", "has the character '*', which Windows does not allow in names"},
      {"\xD4\xE0\xE9\xEB \xB9" "1", ""},  // "Файл №1" in 1251
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsNameProblem(c.name), c.problem) << "name: " << c.name;
}

// Written as letters, not bytes, so that a wrong byte in the folding table
// shows up against what iconv makes of the letters.
TEST(WindowsNameRules, FoldsEveryCyrillicLetterOfCodePage1251) {
  const char* const pairs[][2] = {
      {"абвгдежзийклмнопрстуфхцчшщъыьэюя", "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"},
      {"ё", "Ё"}, {"ђ", "Ђ"}, {"ѓ", "Ѓ"}, {"є", "Є"}, {"ѕ", "Ѕ"}, {"і", "І"}, {"ї", "Ї"},
      {"ј", "Ј"}, {"љ", "Љ"}, {"њ", "Њ"}, {"ћ", "Ћ"}, {"ќ", "Ќ"}, {"ў", "Ў"}, {"џ", "Џ"},
      {"ґ", "Ґ"}, {"readme-1.txt", "README-1.TXT"},
  };
  for (const auto& pair : pairs) {
    std::string lower, upper;
    ASSERT_TRUE(Utf8ToCp1251(pair[0], &lower)) << pair[0];
    ASSERT_TRUE(Utf8ToCp1251(pair[1], &upper)) << pair[1];
    EXPECT_EQ(FoldCase1251(lower), upper) << pair[0];
    EXPECT_EQ(FoldCase1251(upper), upper) << pair[1];
  }
  // Signs without a case stay as they are.
  std::string signs;
  ASSERT_TRUE(Utf8ToCp1251("№µ§«»€™", &signs));
  EXPECT_EQ(FoldCase1251(signs), signs);
}

TEST(CodePage1251, ConvertsOnlyWhatItCanRepresent) {
  struct Case {
    const char* utf8;
    bool representable;
    const char* cp1251;
  };
  const Case cases[] = {
      {"plain.txt", true, "plain.txt"},
      {"Справка", true, "\xD1\xEF\xF0\xE0\xE2\xEA\xE0"},
      {"Ёё№", true, "\xA8\xB8\xB9"},
      {"é", false, ""},
      {"文", false, ""},
      {"\xFF", false, ""},              // not UTF-8
      {"\xC0\xAF", false, ""},          // overlong '/'
      {"\xED\xA0\x80", false, ""},      // a surrogate
      {"\xD0", false, ""},              // cut in the middle of a letter
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(Utf8ToCp1251(c.utf8, &out), c.representable) << c.utf8;
    if (c.representable) {
      EXPECT_EQ(out, c.cp1251);
      EXPECT_EQ(Cp1251ToUtf8(out), c.utf8);
    }
  }
}

}  // namespace
