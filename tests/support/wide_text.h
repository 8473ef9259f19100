// How the Windows test programs hand their texts to the system and take
// them back. Their texts are code page 1251, as the installer's are (the
// Russian texts compiled as 1251, the payload's names, what the installer
// shows), so they go to the system and come back through the wide calls,
// converted with 1251 by the installer's own boundary (shell/platform_text.h):
// the ...A calls would read them in the system's ANSI code page, which is
// 1251 only on a Windows set to Russian for non-Unicode programs.
//
// A character that 1251 cannot hold (a folder named in Chinese, say) is
// written "<U+4E34>" (four to six hexadecimal digits) in a test's text:
// WideToText writes it so, TextToWide reads it back into the character. So
// such a text can be made, handed on, compared and printed like any other,
// and never equals a text that lacks the character.
#pragma once

#include <string>

std::wstring TextToWide(const std::string& text);
std::string WideToText(const std::wstring& wide);
std::string WideToText(const wchar_t* wide);

// A text as UTF-8, for the console of a CTest run and for files read on the
// Linux side.
std::string TextToUtf8(const std::string& text);
