// Payload containers made in memory for tests, laid out with the installer's
// own PayloadEntry, so that a test container is exactly what the packer
// would have made of the same files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "payload/container_format.h"

// Bytes that differ from file to file and along each file, so that data
// taken from the wrong offset never passes for the right data.
inline std::vector<unsigned char> PatternBytes(size_t size, uint32_t seed) {
  std::vector<unsigned char> bytes(size);
  uint32_t state = seed * 2654435761u + 12345u;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<unsigned char>(state >> 16);
  }
  return bytes;
}

class ContainerBuilder {
 public:
  // sourcePath as the packing machine saw it ("D:\pack\app\name"): only
  // the text after its last backslash names the file.
  void Add(const std::string& sourcePath, const std::string& relativeDir, std::vector<unsigned char> data) {
    PayloadEntry entry;
    std::memset(&entry, 0, sizeof entry);
    std::strncpy(entry.sourcePath, sourcePath.c_str(), kPayloadTextBytes - 1);
    std::strncpy(entry.relativeDir, relativeDir.c_str(), kPayloadTextBytes - 1);
    entry.size = data.size();
    entries_.push_back(entry);
    data_.push_back(std::move(data));
  }

  // An entry of the given size whose data is PatternBytes(size, seed).
  void AddPattern(const std::string& name, const std::string& relativeDir, size_t size, uint32_t seed) {
    Add("D:\\pack\\root" + relativeDir + name, relativeDir, PatternBytes(size, seed));
  }

  uint32_t Count() const { return uint32_t(entries_.size()); }
  const std::vector<unsigned char>& Data(size_t index) const { return data_[index]; }

  // count, the directory, then every file's data without gaps.
  std::vector<unsigned char> Build() const {
    std::vector<unsigned char> bytes(PayloadDataOffset(Count()));
    uint32_t count = Count();
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(count >> (8 * i));
    for (size_t i = 0; i < entries_.size(); ++i)
      std::memcpy(&bytes[kPayloadCountBytes + i * kPayloadEntryBytes], &entries_[i], kPayloadEntryBytes);
    for (const std::vector<unsigned char>& data : data_) bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
  }

 private:
  std::vector<PayloadEntry> entries_;
  std::vector<std::vector<unsigned char>> data_;
};
