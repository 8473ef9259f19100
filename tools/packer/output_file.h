// An output that appears only when it is complete: written under a temporary
// name in the target's folder and renamed over the target at the end. A
// failed run leaves neither a cut output nor the temporary file behind, so a
// build never embeds half a payload. An output whose bytes are already
// those of the target leaves the target untouched, time included, so that
// the build after an unchanged payload has nothing to redo.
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
  void Commit();  // throws PackError

 private:
  std::string target_;
  std::string temporary_;
  FILE* stream_ = nullptr;
  bool committed_ = false;
};
