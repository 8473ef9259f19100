// An output that appears only when it is complete: written under a temporary
// name in the target's folder and renamed over the target at the end. A
// failed run leaves neither a cut output nor the temporary file behind, so a
// build never embeds half a payload.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class PendingFile {
 public:
  explicit PendingFile(const std::string& target);  // throws PackError
  ~PendingFile();                                   // removes the temporary file unless committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  void Write(const void* data, size_t size);  // throws PackError
  // Closes the temporary file, checking that every byte reached the disk;
  // then Commit() renames it. Split so that several outputs are all finished
  // before the first one replaces its target.
  void Finish();
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};
