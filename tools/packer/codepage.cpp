#include "tools/packer/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

// One conversion with iconv; false at the first character that the target
// code page cannot hold. Invalid input bytes also end it with false.
bool Convert(const char* to, const char* from, const std::string& in, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  out->clear();
  char* inPtr = const_cast<char*>(in.data());
  size_t inLeft = in.size();
  bool ok = true;
  while (inLeft > 0) {
    char buffer[256];
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    out->append(buffer, outPtr - buffer);
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
    // glibc counts characters converted "irreversibly" (replaced) in rc; a
    // replacement would store a different name than the one on disk.
    if (rc != static_cast<size_t>(-1) && rc > 0) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char c = text[i];
    size_t extra;
    unsigned long cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k) {
      unsigned char d = text[i + k];
      if ((d & 0xC0) != 0x80) return false;
      cp = cp << 6 | (d & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const unsigned long kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

bool Utf8ToCp1251(const std::string& utf8, std::string* cp1251) {
  return IsValidUtf8(utf8) && Convert("CP1251", "UTF-8", utf8, cp1251);
}

std::string Cp1251ToUtf8(const std::string& cp1251) {
  std::string out;
  if (Convert("UTF-8", "CP1251", cp1251, &out)) return out;
  out.clear();
  for (char c : cp1251) {
    std::string piece;
    if (!Convert("UTF-8", "CP1251", std::string(1, c), &piece)) piece = "?";
    out += piece;
  }
  return out;
}
