/*
 * Writes go to a uniquely named file beside the target; Commit() then renames it over the target
 * or, when the bytes match, deletes it. stream_ is open until Finish() takes it, so every Write()
 * must come before that. committed_ tells the destructor whether the temporary name still has to
 * be removed.
 */
#include "tools/packer/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/packer/pack_error.h"

namespace {

// Reads errno, so no call that may change it can come between the failure and this.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A file that cannot be opened counts as different, so a missing target leads to the rename.
bool SameBytes(const std::string& a, const std::string& b) {
  FILE* first = std::fopen(a.c_str(), "rb");
  FILE* second = std::fopen(b.c_str(), "rb");
  bool same = first && second;
  std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
  while (same) {
    size_t gotA = std::fread(bufferA.data(), 1, bufferA.size(), first);
    size_t gotB = std::fread(bufferB.data(), 1, bufferB.size(), second);
    same = gotA == gotB && std::memcmp(bufferA.data(), bufferB.data(), gotA) == 0;
    if (gotA == 0) break;
  }
  // The short circuit keeps a null stream from ferror().
  same = same && !std::ferror(first) && !std::ferror(second);
  if (first) std::fclose(first);
  if (second) std::fclose(second);
  return same;
}

}  // namespace

PendingFile::PendingFile(const std::string& target) : target_(target) {
  std::vector<char> name(target.begin(), target.end());
  const char kPattern[] = ".tmp-XXXXXX";
  // sizeof counts the terminating zero too, which mkstemp() needs.
  name.insert(name.end(), kPattern, kPattern + sizeof kPattern);
  int fd = mkstemp(name.data());
  if (fd < 0) throw PackError{target, Reason("cannot be created")};
  temporary_ = name.data();
  // mkstemp makes the file private (0600); an output is an ordinary file.
  mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once; 022 gives mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    // close() and unlink() may overwrite the errno that Reason() reports.
    int error = errno;
    close(fd);
    unlink(temporary_.c_str());
    errno = error;
    throw PackError{target, Reason("cannot be created")};
  }
}

PendingFile::~PendingFile() {
  if (stream_) std::fclose(stream_);
  if (!committed_) unlink(temporary_.c_str());
}

void PendingFile::Write(const void* data, size_t size) {
  if (size && std::fwrite(data, 1, size, stream_) != size)
    throw PackError{target_, Reason("cannot be written")};
}

void PendingFile::Finish() {
  FILE* stream = stream_;
  // Cleared first, so that the destructor does not close the stream again after a throw.
  stream_ = nullptr;
  if (std::fflush(stream) != 0 || std::ferror(stream)) {
    int error = errno;
    std::fclose(stream);
    errno = error;
    throw PackError{target_, Reason("cannot be written")};
  }
  if (std::fclose(stream) != 0) throw PackError{target_, Reason("cannot be written")};
}

void PendingFile::Commit() {
  if (stream_) Finish();
  if (SameBytes(temporary_, target_)) {
    unlink(temporary_.c_str());
    committed_ = true;
    return;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0)
    throw PackError{target_, Reason("cannot be replaced")};
  committed_ = true;
}
