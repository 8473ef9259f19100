#include "integration/registry_access.h"

#include "payload/payload_limits.h"

namespace {

bool IsGone(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// RegDeleteKeyA cannot choose a view; RegDeleteKeyExA can, but exists only
// on 64-bit systems and Vista onwards, so it is looked up by name.
LONG DeleteKeyInView(HKEY root, const char* key, REGSAM view) {
  typedef LONG(WINAPI * DeleteKeyExFn)(HKEY, LPCSTR, REGSAM, DWORD);
  DeleteKeyExFn deleteKeyEx =
      (DeleteKeyExFn)(void*)GetProcAddress(GetModuleHandleA("advapi32.dll"), "RegDeleteKeyExA");
  if (view && deleteKeyEx) return deleteKeyEx(root, key, view, 0);
  return RegDeleteKeyA(root, key);
}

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
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  DWORD bytes = 0;
  LONG status = RegQueryValueExA(opened, name, NULL, type, NULL, &bytes);
  // A value may change between the two calls; read until it fits.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    data->resize(bytes);
    DWORD got = bytes;
    status = RegQueryValueExA(opened, name, NULL, type, bytes ? (BYTE*)&(*data)[0] : NULL, &got);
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
  if (RegCreateKeyExA(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, NULL, &opened, &disposition) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(opened);
  if (created) *created = disposition == REG_CREATED_NEW_KEY;
  return true;
}

bool WriteValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD type, const std::string& data) {
  HKEY opened;
  if (RegCreateKeyExA(root, key, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_WRITE | view, NULL, &opened, NULL) !=
      ERROR_SUCCESS)
    return false;
  LONG status = RegSetValueExA(opened, name, 0, type, (const BYTE*)data.data(), DWORD(data.size()));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

std::string TextValueBytes(const char* text) { return std::string(text, lstrlenA(text) + 1); }

bool WriteTextIn(HKEY root, const char* key, const char* name, REGSAM view, const char* text) {
  return WriteValueIn(root, key, name, view, REG_SZ, TextValueBytes(text));
}

bool DeleteValueIn(HKEY root, const char* key, const char* name, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyExA(root, key, 0, KEY_SET_VALUE | view, &opened);
  if (status == ERROR_SUCCESS) {
    status = RegDeleteValueA(opened, name);
    RegCloseKey(opened);
  }
  return IsGone(status);
}

bool DeleteKeyIfEmptyIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | view, &opened);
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
  if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool DeleteKeyTreeIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyExA(root, key, 0, KEY_READ | view, &opened);
  if (status != ERROR_SUCCESS) return IsGone(status);
  bool emptied = true;
  char name[MAX_PATH];
  DWORD length = sizeof(name);
  // Each deleted sub-key moves the next one to index 0.
  while (emptied && RegEnumKeyExA(opened, 0, name, &length, NULL, NULL, NULL, NULL) == ERROR_SUCCESS) {
    emptied = DeleteKeyTreeIn(root, (std::string(key) + "\\" + name).c_str(), view);
    length = sizeof(name);
  }
  RegCloseKey(opened);
  return emptied && IsGone(DeleteKeyInView(root, key, view));
}
