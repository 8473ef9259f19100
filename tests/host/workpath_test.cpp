// The "workpath" text: how the install folder records the work folder, and
// how the folder page reads it back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "payload/workpath.h"

namespace {

const size_t kTextBytes = kPathTextBytes;
const char kSentinel = '\x5A';

// Output buffers one byte larger than the 260 the callers have, filled
// with a sentinel, so that a write past their end shows.
struct Buffer {
  char bytes[kTextBytes + 1];
  Buffer() { std::memset(bytes, kSentinel, sizeof bytes); }
  bool Intact() const { return bytes[kTextBytes] == kSentinel; }
};

std::string Make(const char* installDir, const char* workDir, bool* intact) {
  Buffer out;
  MakeWorkpathText(installDir, workDir, out.bytes);
  *intact = out.Intact();
  return out.bytes;
}

std::string Resolve(const char* installDir, const char* text, bool* intact) {
  Buffer out;
  ResolveWorkpathText(installDir, text, out.bytes);
  *intact = out.Intact();
  return out.bytes;
}

struct WorkpathCase {
  const char* label;
  const char* installDir;
  const char* workDir;
  const char* text;
};

const WorkpathCase kCases[] = {
    {"equal folders", "C:\\App", "C:\\App", "."},
    {"inside", "C:\\App", "C:\\App\\Data", ".\\Data"},
    {"two levels inside", "C:\\Program Files\\Orvelstane\\Vantorel",
     "C:\\Program Files\\Orvelstane\\Vantorel\\work\\data", ".\\work\\data"},
    {"sibling extending the name", "C:\\App", "C:\\App2", ".2"},
    {"elsewhere", "C:\\Program Files\\Orvelstane\\Vantorel",
     "C:\\ProgramData\\Orvelstane\\Vantorel", "C:\\ProgramData\\Orvelstane\\Vantorel"},
    {"other drive", "C:\\App", "D:\\App", "D:\\App"},
    {"work folder is the install folder's parent", "C:\\App\\Sub", "C:\\App", "C:\\App"},
    {"case-only difference", "C:\\App", "c:\\app\\Data", "c:\\app\\Data"},
    {"case-only difference, same length", "C:\\App", "C:\\APP", "C:\\APP"},
    {"Cyrillic in 1251", "C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB",
     "C:\\\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB\\\xC4\xE0\xED\xED\xFB\xE5", ".\\\xC4\xE0\xED\xED\xFB\xE5"},
};

TEST(Workpath, TextForEachKindOfWorkFolder) {
  for (const WorkpathCase& c : kCases) {
    bool intact = false;
    EXPECT_EQ(Make(c.installDir, c.workDir, &intact), c.text) << c.label;
    EXPECT_TRUE(intact) << c.label;
  }
}

TEST(Workpath, EveryTextMadeGivesBackTheWorkFolder) {
  for (const WorkpathCase& c : kCases) {
    bool intact = false;
    std::string text = Make(c.installDir, c.workDir, &intact);
    EXPECT_EQ(Resolve(c.installDir, text.c_str(), &intact), c.workDir) << c.label;
    EXPECT_TRUE(intact) << c.label;
  }
}

TEST(Workpath, FullLengthFoldersFitTheBuffer) {
  // 259 characters, the most a path buffer holds.
  std::string install = "C:\\" + std::string(200, 'i');
  std::string inside = install + "\\" + std::string(259 - install.size() - 1, 'w');
  std::string elsewhere = "D:\\" + std::string(256, 'e');
  ASSERT_EQ(inside.size(), 259u);
  for (const std::string& work : {inside, elsewhere}) {
    bool intact = false;
    std::string text = Make(install.c_str(), work.c_str(), &intact);
    EXPECT_TRUE(intact);
    EXPECT_LE(text.size(), 259u);
    EXPECT_EQ(Resolve(install.c_str(), text.c_str(), &intact), work);
    EXPECT_TRUE(intact);
  }
}

TEST(Workpath, ReadingBackCutsAtTheBufferInsteadOfOverrunningIt) {
  // A file edited by hand can hold a text that, joined to the install
  // folder, is longer than any path; it is cut at 259 characters.
  std::string install = "C:\\" + std::string(200, 'i');
  std::string text = "." + std::string(100, 'x');
  bool intact = false;
  std::string resolved = Resolve(install.c_str(), text.c_str(), &intact);
  EXPECT_TRUE(intact);
  EXPECT_EQ(resolved, (install + std::string(100, 'x')).substr(0, 259));
}

TEST(Workpath, EmptyTextGivesEmptyFolder) {
  bool intact = false;
  EXPECT_EQ(Resolve("C:\\App", "", &intact), "");
  EXPECT_TRUE(intact);
}

}  // namespace

// A program that deletes what lies in the work folder takes only a text the
// installer could have written whole.
TEST(Workpath, AStoredTextNamesAFolderOnlyWhenTheInstallerCouldHaveWrittenIt) {
  const std::string install = "C:\\Program Files\\Orvelstane\\Vantorel";
  const struct {
    const char* label;
    std::string text;
    size_t stored;
    const char* expected;  // "" when refused
  } cases[] = {
      {"full path", "D:\\Data", 7, "D:\\Data"},
      {"dot", ".", 1, "C:\\Program Files\\Orvelstane\\Vantorel"},
      {"dot and rest", ".\\Data", 6, "C:\\Program Files\\Orvelstane\\Vantorel\\Data"},
      {"empty file", "", 0, ""},
      {"longer than was read", std::string(259, 'x'), 300, ""},
      {"zero inside", "D:\\Da", 7, ""},
      {"would be cut", "." + std::string(250, 'x'), 251, ""},
  };
  for (const auto& c : cases) {
    char out[kPathTextBytes] = "sentinel";
    EXPECT_EQ(c.expected[0] != 0, ResolveStoredWorkpath(install.c_str(), c.text.c_str(), c.stored, out)) << c.label;
    EXPECT_STREQ(c.expected, out) << c.label;
  }
}
