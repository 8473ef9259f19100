/*
 * Carries out single registry operations, each opening the key it needs and closing it before
 * returning, so no handle or state passes between calls. ReadValueIn and WriteValueIn move a
 * value's type and raw bytes, which lets a saved value be put back exactly; ReadTextIn gives
 * decoded text instead. Callers must pass the same view throughout, because on 64-bit Windows
 * another view can show a different key under the same path.
 */
#include "integration/registry_access.h"

#include "integration/installation_record.h"
#include "payload/payload_limits.h"
#include "shell/platform_text.h"
#include "shell/system_info.h"

namespace {

// Other errors, such as denied access, mean that the value or key may still be there, so deletions
// report false for them.
bool IsGone(LONG status) {
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

}  // namespace

REGSAM NativeRegistryView() { return REGSAM(RecordRegistryView(Is64BitSystem())); }

bool ReadValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD* type, std::string* data) {
  data->clear();
  *type = REG_NONE;
  wchar_t wideName[kPathTextBytes];
  if (!Convert1251ToWide(name, wideName, kPathTextBytes)) return false;
  HKEY opened;
  if (RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  DWORD bytes = 0;
  // Without a buffer this call only fetches the type and the size in bytes.
  LONG status = RegQueryValueExW(opened, wideName, NULL, type, NULL, &bytes);
  // A value may change between the two calls; read until it fits.
  for (int attempt = 0; status == ERROR_SUCCESS && attempt < 4; ++attempt) {
    data->resize(bytes);
    DWORD got = bytes;
    status = RegQueryValueExW(opened, wideName, NULL, type, bytes ? (BYTE*)&(*data)[0] : NULL, &got);
    if (status == ERROR_SUCCESS) {
      // The value may have shrunk since its size was asked; the surplus bytes are cut off.
      data->resize(got);
      break;
    }
    if (status == ERROR_MORE_DATA) {
      // Windows has put the size now needed into got: a value grown from 10 to 24 bytes gets a
      // 24-byte buffer on the next attempt.
      bytes = got;
      status = ERROR_SUCCESS;
    }
  }
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) data->clear();
  return status == ERROR_SUCCESS;
}

bool ReadTextIn(HKEY root, const char* key, const char* name, REGSAM view, std::string* text, DWORD* type) {
  text->clear();
  HKEY opened;
  if (RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  char value[kPathTextBytes];
  // One read into a fixed buffer: a text that does not fit is an error here, with no retry as in
  // ReadValueIn.
  LONG status = RegQueryTextValue1251(opened, name, value, sizeof value, type);
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return false;
  *text = value;
  return true;
}

bool WriteValueIn(HKEY root, const char* key, const char* name, REGSAM view, DWORD type, const std::string& data) {
  wchar_t wideName[kPathTextBytes];
  if (!Convert1251ToWide(name, wideName, kPathTextBytes)) return false;
  HKEY opened;
  if (RegCreateKeyEx1251(root, key, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | view, &opened, NULL) != ERROR_SUCCESS)
    return false;
  // The bytes are written as given, so a text must already be UTF-16 and include its terminating
  // zero.
  LONG status = RegSetValueExW(opened, wideName, 0, type, (const BYTE*)data.data(), DWORD(data.size()));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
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
  // Both counts start at one, so a key counts as empty only after the query has really reported
  // zero.
  DWORD subKeys = 1;
  DWORD values = 1;
  status = RegQueryInfoKeyW(opened, NULL, NULL, NULL, &subKeys, NULL, NULL, &values, NULL, NULL, NULL, NULL);
  RegCloseKey(opened);
  // The values must be checked here: RegDeleteKeyEx refuses a key with sub-keys but would delete
  // one that still holds values.
  if (status != ERROR_SUCCESS || subKeys != 0 || values != 0) return false;
  return IsGone(RegDeleteKeyEx1251(root, key, view));
}

bool KeyPresentIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  // False means that the key could not be opened for reading, which covers denied access as well
  // as absence.
  if (RegOpenKeyEx1251(root, key, 0, KEY_QUERY_VALUE | view, &opened) != ERROR_SUCCESS) return false;
  RegCloseKey(opened);
  return true;
}

bool DeleteKeyTreeIn(HKEY root, const char* key, REGSAM view) {
  HKEY opened;
  LONG status = RegOpenKeyEx1251(root, key, 0, KEY_READ | view, &opened);
  if (status != ERROR_SUCCESS) return IsGone(status);
  bool emptied = true;
  char name[kPathTextBytes];
  // Each deleted sub-key moves the next one to index 0. A sub-key whose
  // name 1251 cannot hold stops the deletion: the key stays, reported.
  while (emptied && RegEnumKeyEx1251(opened, 0, name, sizeof name) == ERROR_SUCCESS)
    emptied = DeleteKeyTreeIn(root, (std::string(key) + "\\" + name).c_str(), view);
  // Asked once more to learn why the loop ended: only "no more items" proves the key empty of
  // sub-keys, any other status keeps it.
  LONG more = RegEnumKeyEx1251(opened, 0, name, sizeof name);
  RegCloseKey(opened);
  return emptied && more == ERROR_NO_MORE_ITEMS && IsGone(RegDeleteKeyEx1251(root, key, view));
}
