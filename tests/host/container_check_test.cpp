// The check every reader of a container makes before it uses a field, and
// the checksum the packer stores beside the containers. Damaged copies are
// made from one intact container, one field at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "payload/container_check.h"
#include "payload/container_format.h"
#include "payload/crc32.h"

namespace {

typedef std::vector<unsigned char> Bytes;

PayloadEntry Entry(const std::string& sourcePath, const std::string& relativeDir, uint64_t size) {
  PayloadEntry entry;
  std::memset(&entry, 0, sizeof entry);
  std::memcpy(entry.sourcePath, sourcePath.data(), sourcePath.size());
  std::memcpy(entry.relativeDir, relativeDir.data(), relativeDir.size());
  entry.size = size;
  return entry;
}

Bytes Container(const std::vector<PayloadEntry>& entries) {
  uint32_t count = uint32_t(entries.size());
  Bytes bytes = {(unsigned char)count, (unsigned char)(count >> 8), (unsigned char)(count >> 16),
                 (unsigned char)(count >> 24)};
  for (const PayloadEntry& entry : entries) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&entry);
    bytes.insert(bytes.end(), p, p + sizeof entry);
  }
  for (const PayloadEntry& entry : entries) bytes.insert(bytes.end(), size_t(entry.size), 'd');
  return bytes;
}

// Three entries; the middle one is the one the cases damage.
Bytes Intact(const std::string& relativeDir = "\\docs\\ru\\", const std::string& name = "guide.txt") {
  return Container({Entry("D:\\pack\\app\\Vantorel.exe", "\\", 40), Entry("D:\\pack\\app\\x\\" + name, relativeDir, 7),
                    Entry("D:\\pack\\app\\tools\\vq_list.sh", "\\tools\\", 0)});
}

const size_t kMiddle = kPayloadCountBytes + kPayloadEntryBytes;

void PutCount(Bytes* bytes, uint32_t count) {
  for (int i = 0; i < 4; ++i) (*bytes)[i] = (unsigned char)(count >> (8 * i));
}

void PutMiddleSize(Bytes* bytes, uint64_t size) {
  for (int i = 0; i < 8; ++i) (*bytes)[kMiddle + offsetof(PayloadEntry, size) + i] = (unsigned char)(size >> (8 * i));
}

TEST(ContainerCheck, IntactContainersPass) {
  Bytes empty = Container({});
  EXPECT_EQ(kContainerIntact, CheckContainer(empty.data(), empty.size()));
  Bytes three = Intact();
  EXPECT_EQ(kContainerIntact, CheckContainer(three.data(), three.size()));
  // Cyrillic names in code page 1251 are plain names.
  Bytes cyrillic = Intact("\\docs\\\xD0\xF3\xEA\xEE\xE2\xEE\xE4\xF1\xF2\xE2\xEE\\", "\xD0\xF3\xEA.txt");
  EXPECT_EQ(kContainerIntact, CheckContainer(cyrillic.data(), cyrillic.size()));
}

TEST(ContainerCheck, FoldersThatLeaveTheTargetOrAreNotRelativeAreRefused) {
  const char* const kFolders[] = {
      "\\..\\..\\..\\..\\..\\EVIL\\",  // climbs out of the target folder
      "\\docs\\..\\..\\",
      "\\..\\",
      "\\.\\",
      "\\docs\\.. \\",  // Windows drops the trailing space: ".."
      "\\docs.\\",      // and the trailing dot
      "C:\\EVIL\\",     // a drive
      "\\C:\\EVIL\\",
      "\\docs:stream\\",  // a colon: a stream or a drive
      "\\\\server\\share\\",  // a second leading backslash: a network path
      "\\docs\\\\ru\\",       // an empty name inside
      "\\docs/../../",        // slashes are separators too
      "docs\\",               // no leading backslash
      "\\docs",               // no trailing backslash
      "",
      "\\do\x01" "cs\\",  // a control character
      "\\docs\\COM1\\",     // a device: the data would go to a port
  };
  for (const char* folder : kFolders) {
    Bytes bytes = Intact(folder);
    uint32_t entry = 99;
    EXPECT_EQ(kContainerBadFolder, CheckContainer(bytes.data(), bytes.size(), &entry)) << "\"" << folder << "\"";
    EXPECT_EQ(1u, entry) << folder;
  }
}

TEST(ContainerCheck, NamesThatAreNotPlainAreRefused) {
  const char* const kNames[] = {"", "..", ".", "guide.txt.", "guide.txt ", "a/b.txt", "C:guide.txt",
                                "guide.txt:stream", "gu\x1fide.txt", "NUL", "con.txt", "gui*de.txt"};
  for (const char* name : kNames) {
    Bytes bytes = Intact("\\docs\\", name);
    uint32_t entry = 99;
    EXPECT_EQ(kContainerBadName, CheckContainer(bytes.data(), bytes.size(), &entry)) << "\"" << name << "\"";
    EXPECT_EQ(1u, entry) << name;
  }
}

TEST(ContainerCheck, CountsAndSizesAreCheckedAgainstTheLength) {
  const Bytes good = Intact();
  struct Case {
    const char* label;
    Bytes bytes;
    ContainerFault fault;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than the count", Bytes(good.begin(), good.begin() + 3), kContainerShorterThanCount});
  cases.push_back({"no bytes at all", Bytes(), kContainerShorterThanCount});
  for (uint32_t count : {4u, 3000u, 200000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    Bytes bytes = good;
    PutCount(&bytes, count);
    cases.push_back({"a count larger than the directory", bytes, kContainerCountTooLarge});
  }
  for (uint64_t size : {uint64_t(0x7FFFFFFF), uint64_t(8), ~uint64_t(0), uint64_t(1) << 63}) {
    Bytes bytes = good;
    PutMiddleSize(&bytes, size);
    cases.push_back({"a size past the end", bytes, kContainerSizesMismatch});
  }
  {
    Bytes bytes = good;
    PutMiddleSize(&bytes, 6);
    cases.push_back({"sizes that leave a byte over", bytes, kContainerSizesMismatch});
  }
  cases.push_back({"the last byte missing", Bytes(good.begin(), good.end() - 1), kContainerSizesMismatch});
  {
    Bytes bytes = good;
    bytes.push_back('x');
    cases.push_back({"one byte extra", bytes, kContainerSizesMismatch});
  }
  {
    Bytes bytes = good;
    std::memset(&bytes[kMiddle], 'a', kPayloadTextBytes);
    cases.push_back({"sourcePath without terminator", bytes, kContainerTextUnterminated});
  }
  {
    Bytes bytes = good;
    std::memset(&bytes[kMiddle + kPayloadTextBytes], '\\', kPayloadTextBytes);
    cases.push_back({"relativeDir without terminator", bytes, kContainerTextUnterminated});
  }
  {
    // A count that fits but points the directory into the data.
    Bytes bytes = Container({Entry("D:\\a\\b", "\\", 0)});
    bytes.insert(bytes.end(), 600, 'd');
    PutCount(&bytes, 2);
    cases.push_back({"a count that reads data as a directory", bytes, kContainerTextUnterminated});
  }
  for (const Case& c : cases)
    EXPECT_EQ(c.fault, CheckContainer(c.bytes.data(), c.bytes.size())) << c.label;
}

TEST(Crc32, MatchesTheStandardValueAndSumsPieceByPiece) {
  const char text[] = "123456789";
  EXPECT_EQ(0xCBF43926u, Crc32(text, 9));
  EXPECT_EQ(0u, Crc32(text, 0));
  for (size_t cut = 0; cut <= 9; ++cut) EXPECT_EQ(0xCBF43926u, Crc32(text + cut, 9 - cut, Crc32(text, cut))) << cut;
  // One flipped bit anywhere changes it.
  Bytes bytes = Intact();
  uint32_t whole = Crc32(bytes.data(), bytes.size());
  for (size_t i = 0; i < bytes.size(); i += 97) {
    bytes[i] ^= 0x10;
    EXPECT_NE(whole, Crc32(bytes.data(), bytes.size())) << i;
    bytes[i] ^= 0x10;
  }
}

}  // namespace
