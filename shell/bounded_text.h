// The bounded copy and append of terminated texts into buffers of a fixed
// number of characters: the one rule behind the installer's path texts
// (shell/path_text.h, which gives the result as an HRESULT) and the
// workpath text. A text that does not fit is cut to what fits, terminated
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
