// The registry as an installation's record uses it: values read and written
// byte for byte in one view (RecordRegistryView), keys deleted only when
// nothing is left in them. Shared by the installer and the demo uninstaller.
// Names and texts are 1251, through shell/platform_text.h; a value's bytes
// are the registry's own (texts in UTF-16).
#pragma once

#include <windows.h>

#include <string>

// The native view's flag on 64-bit Windows, asked of the system (for a
// program without the installer's state).
REGSAM NativeRegistryView();

// A value's type and bytes; false when the key or the value is missing.
bool ReadValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD* type, std::string* data);
// A text value (REG_SZ or REG_EXPAND_SZ, at most 259 characters, all of
// them letters 1251 has), without its terminator, as stored; false
// otherwise. type (may be null) receives which of the two it is.
bool ReadTextIn(HKEY root, const char* key, const char* name, REGSAM view, std::string* text, DWORD* type = NULL);
// Creates the key as needed and writes the value's bytes.
bool WriteValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD type, const std::string& data);
// A value or a key already gone counts as deleted.
bool DeleteValueIn(HKEY root, const char* key, const char* name, REGSAM view);
// Deletes the key when it holds no value and no sub-key; true when it is
// gone then (also when it never was), false when it stays.
bool DeleteKeyIfEmptyIn(HKEY root, const char* key, REGSAM view);
bool KeyPresentIn(HKEY root, const char* key, REGSAM view);
// Deletes a key of ours with everything beneath it (the uninstall entry).
bool DeleteKeyTreeIn(HKEY root, const char* key, REGSAM view);
