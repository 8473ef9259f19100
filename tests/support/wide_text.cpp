/*
 * Converts texts between code page 1251, UTF-16 and UTF-8, carrying characters outside 1251 as
 * escapes. TextToWide cuts the text at each valid escape and converts the pieces between them.
 * WideToText tries the whole text at once and goes character by character only when that is
 * refused. TextToUtf8 passes through TextToWide, so escapes reach the output as real characters.
 */
#include "tests/support/wide_text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "shell/platform_text.h"

namespace {

const char kEscapeStart[] = "<U+";

// The code point of an escape at text[at], its length in *length; 0 when
// there is none.
unsigned long EscapeAt(const std::string& text, size_t at, size_t* length) {
  if (text.compare(at, 3, kEscapeStart) != 0) return 0;
  size_t digits = 0;
  while (at + 3 + digits < text.size() && digits < 6 && isxdigit((unsigned char)text[at + 3 + digits])) ++digits;
  // "<U+41>" has too few digits, and a seventh digit stands where '>' must be; both stay ordinary
  // text.
  if (digits < 4 || at + 3 + digits >= text.size() || text[at + 3 + digits] != '>') return 0;
  unsigned long code = strtoul(text.substr(at + 3, digits).c_str(), NULL, 16);
  if (code == 0 || code > 0x10FFFF) return 0;
  *length = 3 + digits + 1;
  return code;
}

void AppendCodePoint(std::wstring* wide, unsigned long code) {
  if (code < 0x10000) {
    *wide += (wchar_t)code;
  } else {
    // Splits the code into a surrogate pair: 0x1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
    code -= 0x10000;
    *wide += (wchar_t)(0xD800 + (code >> 10));
    *wide += (wchar_t)(0xDC00 + (code & 0x3FF));
  }
}

void AppendPiece(std::wstring* wide, const std::string& piece) {
  if (piece.empty()) return;
  // Each byte of 1251 becomes one UTF-16 unit, so one more unit is enough for the terminator.
  std::wstring converted(piece.size() + 1, L'\0');
  if (Convert1251ToWide(piece.c_str(), &converted[0], converted.size())) {
    *wide += converted.c_str();
    return;
  }
  // Byte 0x98, which 1251 leaves undefined: the boundary refuses it in the
  // installer's texts; a test's text gets what Windows reads it as.
  for (char c : piece) {
    char one[2] = {c, 0};
    wchar_t letter[2] = {};
    *wide += Convert1251ToWide(one, letter, 2) ? letter[0] : (wchar_t)(unsigned char)c;
  }
}

}  // namespace

std::wstring TextToWide(const std::string& text) {
  std::wstring wide;
  size_t pieceStart = 0;
  for (size_t at = text.find(kEscapeStart); at != std::string::npos; at = text.find(kEscapeStart, at + 1)) {
    size_t length = 0;
    unsigned long code = EscapeAt(text, at, &length);
    // pieceStart stays where it is, so a malformed escape is converted as part of the surrounding
    // piece.
    if (!code) continue;
    AppendPiece(&wide, text.substr(pieceStart, at - pieceStart));
    AppendCodePoint(&wide, code);
    pieceStart = at + length;
    // The loop adds 1 before it searches on. In "a<U+4E34>b" the escape starts at 1 and is 8 long,
    // so pieceStart is 9, at is 8 and the search resumes at 9.
    at = pieceStart - 1;
  }
  AppendPiece(&wide, text.substr(pieceStart));
  return wide;
}

std::string WideToText(const wchar_t* wide) {
  size_t length = wcslen(wide);
  std::string text(length + 1, '\0');
  if (ConvertWideTo1251(wide, &text[0], text.size())) return text.c_str();
  // Character by character, a surrogate pair as one.
  text.clear();
  for (size_t at = 0; at < length; ++at) {
    wchar_t one[3] = {wide[at], 0, 0};
    if (wide[at] >= 0xD800 && wide[at] < 0xDC00 && at + 1 < length && wide[at + 1] >= 0xDC00 && wide[at + 1] < 0xE000)
      one[1] = wide[++at];
    char byte[2] = {};
    if (!one[1] && ConvertWideTo1251(one, byte, sizeof byte)) {
      text += byte[0];
    } else {
      unsigned long code = FirstCharacterOutside1251(one);
      char escape[16];
      // If no code comes back, the unit's own value is written. The longest escape, "<U+10FFFF>",
      // takes 11 bytes with its terminator.
      snprintf(escape, sizeof escape, "<U+%04lX>", code ? code : (unsigned long)one[0]);
      text += escape;
    }
  }
  return text;
}

std::string WideToText(const std::wstring& wide) { return WideToText(wide.c_str()); }

std::string TextToUtf8(const std::string& text) {
  std::wstring wide = TextToWide(text);
  // The explicit length keeps the terminator out of the count. An empty text measures as 0 and
  // skips the second call.
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), (int)wide.size(), NULL, 0, NULL, NULL);
  std::string utf8(length, '\0');
  if (length > 0) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), (int)wide.size(), &utf8[0], length, NULL, NULL);
  return utf8;
}
