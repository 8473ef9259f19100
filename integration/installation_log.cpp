#include "integration/installation_log.h"

#include <cstdio>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"

namespace {

const char kHeader[] = "Vantorel installation log";
const uint32_t kRegSz = 1;  // REG_SZ

std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

bool PlainText(const std::string& text) {
  return text.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos;
}

// A text stored as REG_SZ ends with its zero; "sz" writes it without.
bool WritableAsText(const PreviousValue& value) {
  return value.type == kRegSz && !value.data.empty() && value.data.back() == 0 &&
         PlainText(value.data.substr(0, value.data.size() - 1));
}

bool ParseRoot(const std::string& field, bool* inWorkFolder) {
  if (field != "A" && field != "W") return false;
  *inWorkFolder = field == "W";
  return true;
}

bool ParseNumber(const std::string& field, int base, size_t maxDigits, uint64_t* number) {
  if (field.empty() || field.size() > maxDigits) return false;
  uint64_t value = 0;
  for (char c : field) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    if (value > (UINT64_MAX - uint64_t(digit)) / uint64_t(base)) return false;
    value = value * uint64_t(base) + uint64_t(digit);
  }
  *number = value;
  return true;
}

bool ParseHexBytes(const std::string& field, std::string* bytes) {
  if (field.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < field.size(); i += 2) {
    uint64_t byte;
    if (!ParseNumber(field.substr(i, 2), 16, 2, &byte)) return false;
    bytes->push_back(char(byte));
  }
  return true;
}

std::string HexBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// A work folder as the installer uses them: absolute, no tab, within a path.
bool IsUsableWorkDir(const std::string& folder) {
  if (folder.empty() || folder.size() > kMaxPathChars || !PlainText(folder)) return false;
  return StartsWithDriveRoot(folder.c_str()) || (folder.size() > 2 && folder[0] == '\\' && folder[1] == '\\');
}

bool ParseValue(const std::vector<std::string>& f, PreviousValue* value) {
  if (f.size() < 5 || (f[1] != "HKCR" && f[1] != "HKLM") || f[2].empty()) return false;
  value->classesRoot = f[1] == "HKCR";
  value->key = f[2];
  value->name = f[3];
  value->existed = f[4] != "absent";
  value->type = 0;
  value->data.clear();
  if (f[4] == "absent") return f.size() == 5;
  if (f[4] == "sz") {
    if (f.size() != 6) return false;
    value->type = kRegSz;
    value->data = f[5] + std::string(1, '\0');
    return true;
  }
  uint64_t type;
  if (f[4] != "hex" || f.size() != 7 || !ParseNumber(f[5], 10, 10, &type) || type > 0xFFFFFFFFu) return false;
  value->type = uint32_t(type);
  return ParseHexBytes(f[6], &value->data);
}

bool ParseLine(const std::vector<std::string>& f, InstallationLog* log, bool* sawWork) {
  if (f[0] == "work") {
    if (f.size() != 2 || *sawWork || !IsUsableWorkDir(f[1])) return false;
    *sawWork = true;
    log->workDir = f[1];
    return true;
  }
  if (f[0] == "folder") {
    LoggedFolder folder;
    if (f.size() != 3 || !ParseRoot(f[1], &folder.inWorkFolder) || !IsSafeRelativePath(f[2])) return false;
    folder.relativePath = f[2];
    log->folders.push_back(folder);
    return true;
  }
  if (f[0] == "file") {
    LoggedFile file;
    uint64_t crc;
    if (f.size() != 5 || !ParseRoot(f[1], &file.inWorkFolder) || !IsSafeRelativePath(f[2]) ||
        !ParseNumber(f[3], 10, 20, &file.size) || f[4].size() != 8 || !ParseNumber(f[4], 16, 8, &crc))
      return false;
    file.relativePath = f[2];
    file.crc = uint32_t(crc);
    log->files.push_back(file);
    return true;
  }
  if (f[0] == "value") {
    PreviousValue value;
    if (!ParseValue(f, &value)) return false;
    log->previousValues.push_back(value);
    return true;
  }
  return false;
}

template <typename Entry>
bool SameEntry(const Entry& a, const Entry& b) {
  return a.inWorkFolder == b.inWorkFolder && SameRecordText(a.relativePath, b.relativePath);
}

template <typename Entry>
bool Contains(const std::vector<Entry>& entries, const Entry& entry) {
  for (const Entry& e : entries)
    if (SameEntry(e, entry)) return true;
  return false;
}

}  // namespace

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path.size() > kMaxPathChars) return false;
  if (path.find_first_of(std::string("/:*?\"<>|\t\r\n\0", 13)) != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string FormatInstallationLog(const InstallationLog& log) {
  std::string text = std::string(kHeader) + "\t" + std::to_string(kInstallationLogVersion) + "\n";
  if (!log.workDir.empty()) text += "work\t" + log.workDir + "\n";
  for (const LoggedFolder& folder : log.folders)
    text += std::string("folder\t") + (folder.inWorkFolder ? "W" : "A") + "\t" + folder.relativePath + "\n";
  for (const LoggedFile& file : log.files) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", (unsigned long)file.crc);
    text += std::string("file\t") + (file.inWorkFolder ? "W" : "A") + "\t" + file.relativePath + "\t" +
            std::to_string((unsigned long long)file.size) + "\t" + crc + "\n";
  }
  for (const PreviousValue& value : log.previousValues) {
    text += std::string("value\t") + (value.classesRoot ? "HKCR" : "HKLM") + "\t" + value.key + "\t" + value.name;
    if (!value.existed)
      text += "\tabsent\n";
    else if (WritableAsText(value))
      text += "\tsz\t" + value.data.substr(0, value.data.size() - 1) + "\n";
    else
      text += "\thex\t" + std::to_string((unsigned long)value.type) + "\t" + HexBytes(value.data) + "\n";
  }
  return text;
}

bool ParseInstallationLog(const char* text, size_t length, InstallationLog* log) {
  *log = InstallationLog();
  bool sawHeader = false;
  bool sawWork = false;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields = SplitFields(line);
    bool parsed = sawHeader ? ParseLine(fields, log, &sawWork)
                            : fields.size() == 2 && fields[0] == kHeader &&
                                  fields[1] == std::to_string(kInstallationLogVersion);
    if (!parsed) {
      *log = InstallationLog();
      return false;
    }
    sawHeader = true;
  }
  if (!sawHeader) *log = InstallationLog();
  return sawHeader;
}

void MergeInstallationLogs(const InstallationLog& earlier, InstallationLog* latest) {
  bool sameWork = SameRecordFolder(earlier.workDir.c_str(), latest->workDir.c_str());
  for (const LoggedFile& file : earlier.files)
    if ((!file.inWorkFolder || sameWork) && !Contains(latest->files, file)) latest->files.push_back(file);
  for (const LoggedFolder& folder : earlier.folders)
    if ((!folder.inWorkFolder || sameWork) && !Contains(latest->folders, folder)) latest->folders.push_back(folder);
  // The earliest record wins: it alone says what was there before us.
  std::vector<PreviousValue> values = earlier.previousValues;
  for (const PreviousValue& value : latest->previousValues)
    if (!FindPreviousValue(earlier, value.classesRoot, value.key.c_str(), value.name.c_str()))
      values.push_back(value);
  latest->previousValues = values;
}

void AddFoldersOfFile(bool inWorkFolder, const std::string& relativePath, InstallationLog* log) {
  for (size_t slash = relativePath.find('\\'); slash != std::string::npos;
       slash = relativePath.find('\\', slash + 1)) {
    LoggedFolder folder = {inWorkFolder, relativePath.substr(0, slash)};
    if (!Contains(log->folders, folder)) log->folders.push_back(folder);
  }
}

const PreviousValue* FindPreviousValue(const InstallationLog& log, bool classesRoot, const char* key,
                                       const char* name) {
  for (const PreviousValue& value : log.previousValues)
    if (value.classesRoot == classesRoot && SameRecordText(value.key.c_str(), key) &&
        SameRecordText(value.name.c_str(), name))
      return &value;
  return nullptr;
}
