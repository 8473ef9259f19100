#include "integration/registry_access.h"

#include <cstring>

#include "payload/payload_limits.h"
#include "shell/platform_text.h"

namespace {

bool IsGone(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

LONG DeleteKeyInView(HKEY root, const char* key, REGSAM view) { return RegDeleteKeyEx1251(root, key, view); }

}  // namespace

REGSAM NativeRegistryView() {
  // GetNativeSystemInfo is looked up by name: the oldest systems lack it,
  // and they are 32-bit.
  typedef void(WINAPI * NativeInfoFn)(LPSYSTEM_INFO);
  NativeInfoFn nativeInfo =
      (NativeInfoFn)(void*)GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetNativeSystemInfo");
  if (!nativeInfo) return 0;
  SYSTEM_INFO info = {};
  nativeInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                 info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64
             ? KEY_WOW64_64KEY
             : 0;
}

bool ReadValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD* type, std::string* data) {
  data->clear();
  *type = REG_NONE;
  HKEY opened;
  if (RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  DWORD bytes = 0;
  LONG status = RegQueryValueEx1251(opened, name, type, NULL, &bytes);
  // A value may change between the two calls; read until it fits.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    data->resize(bytes);
    DWORD got = bytes;
    status = RegQueryValueEx1251(opened, name, type, bytes ? (BYTE*)&(*data)[0] : NULL, &got);
    if (status == ERROR_SUCCESS) {
      data->resize(got);
      break;
    }
    if (status == ERROR_MORE_DATA) {
      bytes = got;
      status = ERROR_SUCCESS;
    }
  }
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) data->clear();
  return status == ERROR_SUCCESS;
}

bool ReadTextIn(HKEY root, const char* key, const char* name, REGSAM view, std::string* text) {
  text->clear();
  DWORD type;
  std::string data;
  if (!ReadValueIn(root, key, name, view, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // The stored bytes need not end with a zero, and may hold one inside.
  size_t zero = data.find('\0');
  if (zero != std::string::npos) data.resize(zero);
  if (data.size() > kMaxPathChars) return false;
  *text = data;
  return true;
}

bool CreateKeyIn(HKEY root, const char* key, REGSAM view, bool* created) {
  HKEY opened;
  DWORD disposition = 0;
  if (RegCreateKeyEx1251(root, key, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, &opened, &disposition) != ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  if (created) *created = disposition == REG_CREATED_NEW_KEY;
  return true;
}

bool WriteValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD type, const std::string& data) {
  HKEY opened;
  if (RegCreateKeyEx1251(root, key, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, &opened, NULL) != ERROR_SUCCESS)
    return false;
  LONG status = RegSetValueEx1251(opened, name, type, (const BYTE*)data.data(), DWORD(data.size()));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

std::string TextValueBytes(const char* text) { return std::string(text, std::strlen(text) + 1); }

bool WriteTextIn(HKEY root, const char* key, const char* name, REGSAM view, const char* text) {
  return WriteValueIn(root, key, name, view, REG_SZ, TextValueBytes(text));
}

bool DeleteValueIn(HKEY root, const char* key, const char* name, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyEx1251(root, key, 0, KEY_SET_VALUE | view, &opened);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValue1251(opened, name);
    RegCloseKey(opened);
  }
  return IsGone(status);
}

bool DeleteKeyIfEmptyIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | view, &opened);
  if (status != ERROR_SUCCESS) return IsGone(status);
  DWORD subKeys = 1;
  DWORD values = 1;
  status = RegQueryInfoKeyA(opened, NULL, NULL, NULL, &subKeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS || subKeys != 0 || values != 0) return false;
  return IsGone(DeleteKeyInView(root, key, view));
}

bool KeyPresentIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  if (RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool DeleteKeyTreeIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyEx1251(root, key, 0, KEY_READ | view, &opened);
  if (status != ERROR_SUCCESS) return IsGone(status);
  bool emptied = true;
  char name[MAX_PATH];
  // Each deleted sub-key moves the next one to index 0. A sub-key whose
  // name 1251 cannot hold ends the loop, and the key then stays.
  while (emptied && RegEnumKeyEx1251(opened, 0, name, sizeof name) == ERROR_SUCCESS)
    emptied = DeleteKeyTreeIn(root, (std::string(key) + "\\" + name).c_str(), view);
  RegCloseKey(opened);
  return emptied && IsGone(DeleteKeyInView(root, key, view));
}
