// The registry as an installation's record uses it: values read and written
// byte for byte in one view (RecordRegistryView), keys deleted only when
// nothing is left in them. Shared by the installer and the demo uninstaller.
// The bytes of a text value are its 1251 text (RegQueryValueEx1251), as the
// record holds every text.
#pragma once

#include <windows.h>

#include <string>

// The native view's flag on 64-bit Windows, asked of the system (for a
// program without the installer's state).
REGSAM NativeRegistryView();

// A value's type and bytes; false when the key or the value is missing.
bool ReadValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD* type, std::string* data);
// A text value (REG_SZ or REG_EXPAND_SZ, at most 259 characters), without
// its terminator; false otherwise.
bool ReadTextIn(HKEY root, const char* key, const char* name, REGSAM view, std::string* text);
// Creates the key as needed; *created (may be null) tells whether it was
// made now.
bool CreateKeyIn(HKEY root, const char* key, REGSAM view, bool* created);
// Creates the key as needed and writes the value.
bool WriteValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD type, const std::string& data);
// A REG_SZ with its terminating zero counted.
bool WriteTextIn(HKEY root, const char* key, const char* name, REGSAM view, const char* text);
// A value or a key already gone counts as deleted.
bool DeleteValueIn(HKEY root, const char* key, const char* name, REGSAM view);
// Deletes the key when it holds no value and no sub-key; true when it is
// gone then (also when it never was), false when it stays.
bool DeleteKeyIfEmptyIn(HKEY root, const char* key, REGSAM view);
bool KeyPresentIn(HKEY root, const char* key, REGSAM view);
// Deletes a key of ours with everything beneath it (the uninstall entry).
bool DeleteKeyTreeIn(HKEY root, const char* key, REGSAM view);
// The text a REG_SZ value holds as bytes: the text and its zero.
std::string TextValueBytes(const char* text);
