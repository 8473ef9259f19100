// The bounded copy, append and join of terminated texts into buffers of a
// fixed number of characters: the one rule behind the installer's path texts
// (shell/path_text.h, which gives the result as an HRESULT) and the
// workpath text and file. A text that does not fit is cut to what fits, terminated
// within the buffer, and the result says so. Plain C++, so that the rules
// the host builds use it too.
#pragma once

#include <cstddef>

enum BoundedResult {
  kBoundedFitted,        // the whole text fitted
  kBoundedCut,           // cut to the capacity's characters less one
  kBoundedUnterminated,  // the destination held no terminated text; nothing written
};

template <typename Char>
BoundedResult BoundedCopy(Char* destination, const Char* source, size_t capacity) {
  size_t n = 0;
  while (n < capacity && source[n]) {
    destination[n] = source[n];
    ++n;
  }
  if (n < capacity) {
    destination[n] = 0;
    return kBoundedFitted;
  }
  destination[capacity - 1] = 0;
  return kBoundedCut;
}

template <typename Char>
BoundedResult BoundedAppend(Char* destination, const Char* source, size_t capacity) {
  size_t n = 0;
  while (n < capacity && destination[n]) ++n;
  if (n == capacity) return kBoundedUnterminated;
  return BoundedCopy(destination + n, source, capacity - n);
}

// "<folder>\<name>" into out (which may be folder itself), one backslash
// between them (none added after one that ends folder; an empty folder gives
// name alone). False, with out empty, when the path would not fit: a cut
// path would name some other file.
template <typename Char>
bool BoundedJoin(Char* out, const Char* folder, const Char* name, size_t capacity) {
  size_t length = 0;
  while (folder[length]) ++length;
  const Char separator[] = {Char('\\'), Char(0)};
  if (BoundedCopy(out, folder, capacity) != kBoundedFitted ||
      (length > 0 && folder[length - 1] != separator[0] &&
       BoundedAppend(out, separator, capacity) != kBoundedFitted) ||
      BoundedAppend(out, name, capacity) != kBoundedFitted) {
    out[0] = 0;
    return false;
  }
  return true;
}
