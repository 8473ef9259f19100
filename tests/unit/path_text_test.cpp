// The bounded text operations against their edge cases, and against the
// platform's strsafe functions, which they must match byte for byte.
#define STRSAFE_NO_DEPRECATE
#include <gtest/gtest.h>
#include <windows.h>
#include <strsafe.h>

#include <string.h>

#include <string>

#include "shell/path_text.h"

namespace {

// Buffers are larger than the operations' capacity and pre-filled with a
// sentinel, so that a write past the bound shows.
const int kBufferChars = 300;
const char kSentinel = '#';
const wchar_t kSentinelW = 0x2323;
const int kNoTerminator = -1;  // destination: no terminator in its capacity

// Destination text and source text are told apart by their characters: the
// destination in Latin letters, the source in code page 1251 Cyrillic (bytes
// above 0x7F, which must not be taken for terminators or signs).
char DestinationChar(int i) {
  return (char)('A' + i % 26);
}
char SourceChar(int i) {
  return (char)(0xC0 + i % 64);
}

void FillDestination(char* buffer, int textLength, int capacity) {
  memset(buffer, kSentinel, kBufferChars);
  int length = textLength == kNoTerminator ? capacity : textLength;
  for (int i = 0; i < length; ++i) buffer[i] = DestinationChar(i);
  if (textLength == kNoTerminator) {
    // More text and a terminator past the capacity: a search that does
    // not stop at the capacity would find it and append there.
    for (int i = capacity; i < capacity + 5; ++i) buffer[i] = DestinationChar(i);
    buffer[capacity + 5] = 0;
  } else {
    buffer[textLength] = 0;
  }
}

void FillSource(char* buffer, int length) {
  for (int i = 0; i < length; ++i) buffer[i] = SourceChar(i);
  buffer[length] = 0;
}

// What the destination must hold: the joined text cut to resultLength and
// terminated there, every byte after the terminator as it was before.
void ExpectedBuffer(char* expected, const char* before, int destinationLength, int resultLength) {
  memcpy(expected, before, kBufferChars);
  for (int i = destinationLength; i < resultLength; ++i) expected[i] = SourceChar(i - destinationLength);
  expected[resultLength] = 0;
}

int FirstDifference(const char* a, const char* b, int count) {
  for (int i = 0; i < count; ++i)
    if (a[i] != b[i]) return i;
  return -1;
}

struct CopyCase {
  int sourceLength;
  HRESULT status;
  int resultLength;
};

const CopyCase kCopyCases[] = {
    {0, S_OK, 0},
    {1, S_OK, 1},
    {259, S_OK, 259},
    {260, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {261, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {280, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
};

TEST(CopyPath, CopiesWholeOrCutsAt259) {
  for (const CopyCase& c : kCopyCases) {
    SCOPED_TRACE(testing::Message() << "source of " << c.sourceLength << " characters");
    char source[kBufferChars + 1];
    FillSource(source, c.sourceLength);
    char before[kBufferChars];
    memset(before, kSentinel, sizeof before);
    char destination[kBufferChars];
    memcpy(destination, before, sizeof destination);

    EXPECT_EQ(c.status, CopyPath(destination, source));

    char expected[kBufferChars];
    ExpectedBuffer(expected, before, 0, c.resultLength);
    EXPECT_EQ(-1, FirstDifference(expected, destination, kBufferChars)) << "first differing byte";
  }
}

TEST(CopyPath, MatchesStringCchCopyA) {
  for (const CopyCase& c : kCopyCases) {
    SCOPED_TRACE(testing::Message() << "source of " << c.sourceLength << " characters");
    char source[kBufferChars + 1];
    FillSource(source, c.sourceLength);
    char ours[kBufferChars], reference[kBufferChars];
    memset(ours, kSentinel, sizeof ours);
    memset(reference, kSentinel, sizeof reference);

    HRESULT referenceStatus = StringCchCopyA(reference, MAX_PATH, source);
    EXPECT_EQ(referenceStatus, CopyPath(ours, source));
    EXPECT_EQ(-1, FirstDifference(reference, ours, kBufferChars)) << "first differing byte";
  }
}

struct AppendCase {
  int destinationLength;  // or kNoTerminator
  int sourceLength;
  HRESULT status;
  int resultLength;  // unused for E_INVALIDARG: the destination stays as it was
};

const AppendCase kAppendCases[] = {
    {0, 0, S_OK, 0},
    {10, 0, S_OK, 10},
    {259, 0, S_OK, 259},  // an empty source onto a full text
    {0, 259, S_OK, 259},
    {0, 260, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {10, 20, S_OK, 30},
    {250, 9, S_OK, 259},
    {250, 10, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {250, 20, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {259, 1, STRSAFE_E_INSUFFICIENT_BUFFER, 259},  // full text: unchanged
    {259, 20, STRSAFE_E_INSUFFICIENT_BUFFER, 259},
    {kNoTerminator, 0, E_INVALIDARG, 0},
    {kNoTerminator, 5, E_INVALIDARG, 0},
};

TEST(AppendPath, AppendsWholeOrCutsAt259) {
  for (const AppendCase& c : kAppendCases) {
    SCOPED_TRACE(testing::Message() << "destination " << c.destinationLength << ", source " << c.sourceLength);
    char source[kBufferChars + 1];
    FillSource(source, c.sourceLength);
    char before[kBufferChars];
    FillDestination(before, c.destinationLength, MAX_PATH);
    char destination[kBufferChars];
    memcpy(destination, before, sizeof destination);

    EXPECT_EQ(c.status, AppendPath(destination, source));

    char expected[kBufferChars];
    if (c.status == E_INVALIDARG)
      memcpy(expected, before, sizeof expected);
    else
      ExpectedBuffer(expected, before, c.destinationLength, c.resultLength);
    EXPECT_EQ(-1, FirstDifference(expected, destination, kBufferChars)) << "first differing byte";
  }
}

TEST(AppendPath, MatchesStringCchCatA) {
  for (const AppendCase& c : kAppendCases) {
    SCOPED_TRACE(testing::Message() << "destination " << c.destinationLength << ", source " << c.sourceLength);
    char source[kBufferChars + 1];
    FillSource(source, c.sourceLength);
    char ours[kBufferChars], reference[kBufferChars];
    FillDestination(ours, c.destinationLength, MAX_PATH);
    FillDestination(reference, c.destinationLength, MAX_PATH);

    HRESULT referenceStatus = StringCchCatA(reference, MAX_PATH, source);
    EXPECT_EQ(referenceStatus, AppendPath(ours, source));
    EXPECT_EQ(-1, FirstDifference(reference, ours, kBufferChars)) << "first differing byte";
  }
}

// AppendPathW: the same rule with a capacity of 130 wide characters, in the
// MAX_PATH buffers of the shortcut step.
wchar_t DestinationCharW(int i) {
  return (wchar_t)(L'a' + i % 26);
}
wchar_t SourceCharW(int i) {
  return (wchar_t)(0x0410 + i % 32);  // А..Я
}

void FillDestinationW(wchar_t* buffer, int textLength) {
  for (int i = 0; i < kBufferChars; ++i) buffer[i] = kSentinelW;
  // kNoTerminator: a 135-character text, which the caller's MAX_PATH buffer
  // holds but the capacity of 130 does not.
  int length = textLength == kNoTerminator ? 135 : textLength;
  for (int i = 0; i < length; ++i) buffer[i] = DestinationCharW(i);
  buffer[length] = 0;
}

void FillSourceW(wchar_t* buffer, int length) {
  for (int i = 0; i < length; ++i) buffer[i] = SourceCharW(i);
  buffer[length] = 0;
}

const AppendCase kAppendWideCases[] = {
    {0, 0, S_OK, 0},
    {129, 0, S_OK, 129},
    {0, 129, S_OK, 129},
    {0, 130, STRSAFE_E_INSUFFICIENT_BUFFER, 129},
    {0, 200, STRSAFE_E_INSUFFICIENT_BUFFER, 129},
    {120, 9, S_OK, 129},
    {120, 10, STRSAFE_E_INSUFFICIENT_BUFFER, 129},
    {120, 20, STRSAFE_E_INSUFFICIENT_BUFFER, 129},  // although MAX_PATH would hold 140
    {129, 1, STRSAFE_E_INSUFFICIENT_BUFFER, 129},
    {kNoTerminator, 5, E_INVALIDARG, 0},
};

TEST(AppendPathW, KeepsAt129CharactersInALargerBuffer) {
  for (const AppendCase& c : kAppendWideCases) {
    SCOPED_TRACE(testing::Message() << "destination " << c.destinationLength << ", source " << c.sourceLength);
    wchar_t source[kBufferChars + 1];
    FillSourceW(source, c.sourceLength);
    wchar_t before[kBufferChars];
    FillDestinationW(before, c.destinationLength);
    wchar_t destination[kBufferChars];
    memcpy(destination, before, sizeof destination);

    EXPECT_EQ(c.status, AppendPathW(destination, source));

    wchar_t expected[kBufferChars];
    memcpy(expected, before, sizeof expected);
    if (c.status != E_INVALIDARG) {
      for (int i = c.destinationLength; i < c.resultLength; ++i) expected[i] = SourceCharW(i - c.destinationLength);
      expected[c.resultLength] = 0;
    }
    for (int i = 0; i < kBufferChars; ++i) {
      if (expected[i] != destination[i]) {
        ADD_FAILURE() << "first differing character at " << i << ": " << std::hex << (unsigned)destination[i]
                      << " instead of " << (unsigned)expected[i];
        break;
      }
    }
  }
}

TEST(AppendPathW, MatchesStringCchCatW) {
  for (const AppendCase& c : kAppendWideCases) {
    SCOPED_TRACE(testing::Message() << "destination " << c.destinationLength << ", source " << c.sourceLength);
    wchar_t source[kBufferChars + 1];
    FillSourceW(source, c.sourceLength);
    wchar_t ours[kBufferChars], reference[kBufferChars];
    FillDestinationW(ours, c.destinationLength);
    FillDestinationW(reference, c.destinationLength);

    HRESULT referenceStatus = StringCchCatW(reference, 130, source);
    EXPECT_EQ(referenceStatus, AppendPathW(ours, source));
    EXPECT_EQ(0, memcmp(reference, ours, sizeof ours));
  }
}

struct JoinCase {
  const char* label;
  std::string folder;
  const char* name;
  std::string joined;  // empty: refused
};

// One backslash between the parts, and a path that would be cut refused
// whole: a cut path names some other file.
TEST(JoinPath, JoinsWithOneBackslashOrRefuses) {
  const std::string most(MAX_PATH - 1 - 5, 'a');  // with "\x.txt": 259
  const JoinCase cases[] = {
      {"plain", "C:\\Папка", "файл.txt", "C:\\Папка\\файл.txt"},
      {"folder ending in a backslash", "C:\\", "x.txt", "C:\\x.txt"},
      {"no folder", "", "x.txt", "x.txt"},
      {"259 characters, the most", most.substr(0, most.size() - 1), "x.txt", most.substr(0, most.size() - 1) + "\\x.txt"},
      {"260 characters", most, "x.txt", ""},
      {"a folder that is too long alone", std::string(300, 'a'), "x.txt", ""},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.label);
    char out[kBufferChars];
    memset(out, kSentinel, sizeof out);
    EXPECT_EQ(!c.joined.empty(), JoinPath(out, c.folder.c_str(), c.name));
    EXPECT_EQ(c.joined, std::string(out));
    for (int i = MAX_PATH; i < kBufferChars; ++i) ASSERT_EQ(kSentinel, out[i]) << "written past at " << i;
  }
  // Into the folder's own buffer.
  char folder[MAX_PATH] = "C:\\Папка";
  EXPECT_TRUE(JoinPath(folder, folder, "файл.txt"));
  EXPECT_STREQ("C:\\Папка\\файл.txt", folder);
}

}  // namespace
