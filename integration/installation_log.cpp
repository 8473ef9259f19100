/*
 * Converts an installation log between its text and an InstallationLog, and folds the log of
 * earlier runs into the latest one, all in memory. Parsing runs from TextLines through SplitFields
 * to ParseLine, which adds one record at a time, and one refused line empties the whole result.
 * The order of lines matters, because a root such as W2 is accepted only after its "earlier-work"
 * line. Both directions use the same root number: -1 for the install folder, 0 for the work
 * folder, n for earlierWork[n - 1]. Merging keeps the entry already present, so the order in which
 * it adds entries decides which one wins.
 */
#include "integration/installation_log.h"

#include <cstdio>

#include "integration/installation_record.h"
#include "payload/payload_limits.h"

namespace {

const char kHeader[] = "Vantorel installation log";
const uint32_t kRegSz = 1;  // REG_SZ

// The characters of code page 1251's bytes 0x80-0xBF (0: 0x98, which it
// leaves undefined); 0xC0-0xFF are U+0410-U+044F. The log is read on the
// host too, so it cannot ask the system.
const uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Byte 0xC0 gives 0x0410 + 0 = U+0410, and byte 0x88 takes entry 8 of the table, U+20AC. Byte 0x98
// gives 0, which would look like a terminator inside a value, so ParseValue refuses it before the
// text gets here.
uint16_t CharacterOf(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return uint16_t(0x0410 + (byte - 0xC0));
  return kUpperHalf[byte - 0x80];
}

// The byte for a character, or false when 1251 has none.
bool ByteOf(uint16_t character, unsigned char* byte) {
  if (character < 0x80) {
    *byte = (unsigned char)character;
    return true;
  }
  if (character >= 0x0410 && character <= 0x044F) {
    *byte = (unsigned char)(0xC0 + (character - 0x0410));
    return true;
  }
  // The position in the table is the byte's distance from 0x80: U+201A stands at index 2 and so
  // becomes byte 0x82.
  for (int i = 0; i < 64; ++i)
    if (kUpperHalf[i] && kUpperHalf[i] == character) {
      *byte = (unsigned char)(0x80 + i);
      return true;
    }
  return false;
}

// Returns at least one field, even for an empty line, so ParseLine may read f[0] unchecked. Empty
// fields are kept: two tabs in a row after a key mean an empty name, the key's default value.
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
  // The explicit length 4 makes the zero part of the searched set; without it the string would end
  // before the zero.
  return text.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos;
}

// "sz" writes a REG_SZ as its 1251 text, without the terminator.
bool WritableAsText(const PreviousValue& value, std::string* text) {
  // A tab would add a field and a line break would end the record, so such a text fails here and
  // FormatInstallationLog writes the value as hex instead.
  return value.type == kRegSz && TextOfValueData(value.data, text) && PlainText(*text);
}


// Takes digits only: no sign, blank or prefix, and no empty field. The length limit counts leading
// zeros too, and *number is left alone on failure.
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
    // Tested before multiplying, since the product could wrap round. In base 10 the value
    // 1844674407370955161 still accepts the digit 5, which gives UINT64_MAX, but not 6.
    if (value > (UINT64_MAX - uint64_t(digit)) / uint64_t(base)) return false;
    value = value * uint64_t(base) + uint64_t(digit);
  }
  *number = value;
  return true;
}

// Where a line's path lies: -1 the install folder, 0 the work folder, n the
// earlier work folder W<n+1>.
bool ParseRoot(const std::string& field, const InstallationLog& log, int* root) {
  if (field == "A" || field == "W") {
    *root = field == "W" ? 0 : -1;
    return true;
  }
  uint64_t number;
  // "W2" gives the number 2 and root 1, the first earlier folder, and needs one such folder read
  // already. "W1" and "W02" are refused, so each root has a single spelling, the one that RootText
  // writes.
  if (field.size() < 2 || field[0] != 'W' || field[1] == '0' || !ParseNumber(field.substr(1), 10, 4, &number) ||
      number < 2 || number - 1 > log.earlierWork.size())
    return false;
  *root = int(number - 1);
  return true;
}

std::string RootText(int root) { return root < 0 ? "A" : root == 0 ? "W" : "W" + std::to_string(root + 1); }

// An empty field is valid and gives a value without data. After a failure, bytes may hold the part
// read so far; ParseInstallationLog then drops the whole log.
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
  // The unsigned type matters: a negative char shifted right would index before the start of
  // kDigits.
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
  // The count is checked first because the form stands in f[4]. Each form then has its exact
  // count: 5 fields for "absent", 6 for "sz", 7 for "hex".
  if (f.size() < 5 || (f[1] != "HKCR" && f[1] != "HKLM") || f[2].empty()) return false;
  value->classesRoot = f[1] == "HKCR";
  value->key = f[2];
  value->name = f[3];
  value->existed = f[4] != "absent";
  value->type = 0;
  value->data.clear();
  if (f[4] == "absent") return f.size() == 5;
  if (f[4] == "sz") {
    // No zero, and not the one byte 1251 leaves undefined.
    if (f.size() != 6 || f[5].find_first_of(std::string("\0\x98", 2)) != std::string::npos) return false;
    value->type = kRegSz;
    value->data = TextValueData(f[5]);
    return true;
  }
  uint64_t type;
  // Ten digits are needed for 4294967295 but can also spell 9999999999, hence the separate 32-bit
  // limit before the cast.
  if (f[4] != "hex" || f.size() != 7 || !ParseNumber(f[5], 10, 10, &type) || type > 0xFFFFFFFFu) return false;
  value->type = uint32_t(type);
  return ParseHexBytes(f[6], &value->data);
}

// The files and folders of a root: the install and work folder's, or an
// earlier work folder's.
std::vector<LoggedFile>* FilesOf(InstallationLog* log, int root) {
  // The root must come from ParseRoot, which has checked it against earlierWork. The pointer is
  // good only until earlierWork grows, so callers use it at once.
  return root > 0 ? &log->earlierWork[size_t(root - 1)].files : &log->files;
}
std::vector<LoggedFolder>* FoldersOf(InstallationLog* log, int root) {
  return root > 0 ? &log->earlierWork[size_t(root - 1)].folders : &log->folders;
}

// Adds one record to log, or returns false for an unknown or malformed one. Counts are checked
// before any further field is read.
bool ParseLine(const std::vector<std::string>& f, int version, InstallationLog* log, bool* sawWork) {
  if (f[0] == "work") {
    if (f.size() != 2 || *sawWork || !IsUsableWorkDir(f[1])) return false;
    *sawWork = true;
    log->workDir = f[1];
    return true;
  }
  // The first such line must be named W2, since RootText(0 + 1) gives that, and the next one W3. A
  // gap or a repeated number would attach later paths to the wrong folder.
  if (f[0] == "earlier-work") {
    // Numbered in order, each before its files.
    if (version < 2 || f.size() != 3 || f[1] != RootText(int(log->earlierWork.size()) + 1) ||
        !IsUsableWorkDir(f[2]))
      return false;
    EarlierWorkFolder earlier;
    earlier.folder = f[2];
    log->earlierWork.push_back(earlier);
    return true;
  }
  int root;
  if (f[0] == "folder") {
    LoggedFolder folder;
    if (f.size() != 3 || !ParseRoot(f[1], *log, &root) || !IsSafeRelativePath(f[2])) return false;
    // Set for the earlier work folders as well; which of them is meant follows from the list that
    // holds the entry.
    folder.inWorkFolder = root >= 0;
    folder.relativePath = f[2];
    FoldersOf(log, root)->push_back(folder);
    return true;
  }
  if (f[0] == "file") {
    LoggedFile file;
    uint64_t crc;
    // Twenty digits is the longest a 64-bit size can be. The checksum must have exactly eight, so
    // the cast to 32 bits below loses nothing.
    if (f.size() != 5 || !ParseRoot(f[1], *log, &root) || !IsSafeRelativePath(f[2]) ||
        !ParseNumber(f[3], 10, 20, &file.size) || f[4].size() != 8 || !ParseNumber(f[4], 16, 8, &crc))
      return false;
    file.inWorkFolder = root >= 0;
    file.relativePath = f[2];
    file.crc = uint32_t(crc);
    FilesOf(log, root)->push_back(file);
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
  // Size and checksum are left out on purpose: the same path with other contents is still the same
  // entry. The flag keeps equal paths below the install and the work folder apart.
  return a.inWorkFolder == b.inWorkFolder && SameRecordText(a.relativePath, b.relativePath);
}

template <typename Entry>
bool Contains(const std::vector<Entry>& entries, const Entry& entry) {
  for (const Entry& e : entries)
    if (SameEntry(e, entry)) return true;
  return false;
}

template <typename Entry>
void AddMissing(const Entry& entry, std::vector<Entry>* entries) {
  // An entry already there stays as it is, so merging earlier files into the latest list keeps the
  // latest size and checksum.
  if (!Contains(*entries, entry)) entries->push_back(entry);
}

// Finds the folder's entry or appends one. The pointer leads into the vector, so the next call
// that appends may invalidate it.
EarlierWorkFolder* EarlierWorkFor(const std::string& folder, InstallationLog* log) {
  for (EarlierWorkFolder& earlier : log->earlierWork)
    if (SameRecordFolder(earlier.folder.c_str(), folder.c_str())) return &earlier;
  log->earlierWork.push_back(EarlierWorkFolder());
  log->earlierWork.back().folder = folder;
  return &log->earlierWork.back();
}

// root names the work folder that flagged entries belong to; entries without the flag are written
// with A whatever root is.
void FormatPaths(const std::vector<LoggedFolder>& folders, const std::vector<LoggedFile>& files, int root,
                 std::string* text) {
  for (const LoggedFolder& folder : folders)
    *text += "folder\t" + RootText(folder.inWorkFolder ? root : -1) + "\t" + folder.relativePath + "\n";
  for (const LoggedFile& file : files) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", (unsigned long)file.crc);
    *text += "file\t" + RootText(file.inWorkFolder ? root : -1) + "\t" + file.relativePath + "\t" +
             std::to_string((unsigned long long)file.size) + "\t" + crc + "\n";
  }
}

}  // namespace

// The last line counts even without an LF. Length alone ends the text, so a zero byte stays in its
// line for the later checks to refuse.
std::vector<std::string> TextLines(const char* text, size_t length) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < length) {
    size_t end = at;
    while (end < length && text[end] != '\n') ++end;
    std::string line(text + at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path.size() > kMaxPathChars) return false;
  if (path.find_first_of(std::string("/:*?\"<>|\t\r\n\0", 13)) != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find('\\', start);
    std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty part means a leading, trailing or doubled backslash. A leading one would make the
    // path start at the drive's root, and ".." would climb out of the folder.
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Each "earlier-work" line goes before its own paths, as ParseRoot requires. Paths, keys and names
// are written as they stand, so they must hold no tab or line break if the text is to be read
// back.
std::string FormatInstallationLog(const InstallationLog& log) {
  std::string text = std::string(kHeader) + "\t" + std::to_string(kInstallationLogVersion) + "\n";
  if (!log.workDir.empty()) text += "work\t" + log.workDir + "\n";
  FormatPaths(log.folders, log.files, 0, &text);
  for (size_t i = 0; i < log.earlierWork.size(); ++i) {
    const EarlierWorkFolder& earlier = log.earlierWork[i];
    text += "earlier-work\t" + RootText(int(i) + 1) + "\t" + earlier.folder + "\n";
    FormatPaths(earlier.folders, earlier.files, int(i) + 1, &text);
  }
  for (const PreviousValue& value : log.previousValues) {
    text += std::string("value\t") + (value.classesRoot ? "HKCR" : "HKLM") + "\t" + value.key + "\t" + value.name;
    std::string valueText;
    if (!value.existed)
      text += "\tabsent\n";
    else if (WritableAsText(value, &valueText))
      text += "\tsz\t" + valueText + "\n";
    else
      text += "\thex\t" + std::to_string((unsigned long)value.type) + "\t" + HexBytes(value.data) + "\n";
  }
  return text;
}

bool ParseInstallationLog(const char* text, size_t length, InstallationLog* log) {
  *log = InstallationLog();
  // Zero means that the header has not been read yet; the first line that is not blank must be it.
  int version = 0;
  bool sawWork = false;
  for (const std::string& line : TextLines(text, length)) {
    std::vector<std::string> fields = SplitFields(line);
    bool parsed;
    if (version) {
      parsed = ParseLine(fields, version, log, &sawWork);
    } else {
      parsed = fields.size() == 2 && fields[0] == kHeader && (fields[1] == "1" || fields[1] == "2");
      if (parsed) version = fields[1][0] - '0';
    }
    if (!parsed) {
      *log = InstallationLog();
      return false;
    }
  }
  if (!version) *log = InstallationLog();
  // Still zero when the text was empty or held only blank lines, which counts as a refused log.
  return version != 0;
}

// latest keeps its own workDir. Install folder entries are merged first, then the earlier log's
// work folders one by one, then the previous values.
void MergeInstallationLogs(const InstallationLog& earlier, InstallationLog* latest) {
  for (const LoggedFile& file : earlier.files)
    if (!file.inWorkFolder) AddMissing(file, &latest->files);
  for (const LoggedFolder& folder : earlier.folders)
    if (!folder.inWorkFolder) AddMissing(folder, &latest->folders);
  // Every work folder the earlier runs wrote to, the last one first: its
  // files are the latest run's when it is the same folder, else they stay
  // the installation's below that folder.
  EarlierWorkFolder last;
  last.folder = earlier.workDir;
  for (const LoggedFile& file : earlier.files)
    if (file.inWorkFolder) last.files.push_back(file);
  for (const LoggedFolder& folder : earlier.folders)
    if (folder.inWorkFolder) last.folders.push_back(folder);
  // The most recent folder goes first: if the same folder appears again further on, AddMissing
  // keeps the newer size and checksum.
  std::vector<EarlierWorkFolder> works = {last};
  works.insert(works.end(), earlier.earlierWork.begin(), earlier.earlierWork.end());
  for (const EarlierWorkFolder& work : works) {
    // A folder without a name (a log without its "work" line) cannot be found.
    if (work.folder.empty() || (work.files.empty() && work.folders.empty())) continue;
    std::vector<LoggedFile>* files = &latest->files;
    std::vector<LoggedFolder>* folders = &latest->folders;
    // Also true when the latest run has no work folder, because SameRecordFolder never matches an
    // empty name; the files then go to an earlier-work entry.
    if (!SameRecordFolder(work.folder.c_str(), latest->workDir.c_str())) {
      EarlierWorkFolder* into = EarlierWorkFor(work.folder, latest);
      files = &into->files;
      folders = &into->folders;
    }
    for (const LoggedFile& file : work.files) AddMissing(file, files);
    for (const LoggedFolder& folder : work.folders) AddMissing(folder, folders);
  }
  // The earliest record wins: it alone says what was there before us.
  std::vector<PreviousValue> values = earlier.previousValues;
  // If the first run recorded "absent" and a later one recorded the value the first had written,
  // "absent" stays and the later record is dropped.
  for (const PreviousValue& value : latest->previousValues)
    if (!FindPreviousValue(earlier, value.classesRoot, value.key.c_str(), value.name.c_str()))
      values.push_back(value);
  latest->previousValues = values;
}

void AddFoldersOfFile(bool inWorkFolder, const std::string& relativePath, InstallationLog* log) {
  // "docs\ru\guide.txt" adds "docs" and then "docs\ru", so a parent is handled before its child. A
  // file directly below the root adds nothing.
  for (size_t slash = relativePath.find('\\'); slash != std::string::npos;
       slash = relativePath.find('\\', slash + 1)) {
    LoggedFolder folder = {inWorkFolder, relativePath.substr(0, slash)};
    if (!Contains(log->folders, folder)) log->folders.push_back(folder);
  }
}

// The result points into log and is good only while its previousValues stay unchanged.
const PreviousValue* FindPreviousValue(const InstallationLog& log, bool classesRoot, const char* key,
                                       const char* name) {
  for (const PreviousValue& value : log.previousValues)
    if (value.classesRoot == classesRoot && SameRecordText(value.key.c_str(), key) &&
        SameRecordText(value.name.c_str(), name))
      return &value;
  return nullptr;
}

std::string TextValueData(const std::string& text1251) {
  std::string data;
  for (unsigned char byte : text1251) {
    // Stored low byte first: byte 0xC0 becomes U+0410 and is written as 10 04. An empty text gives
    // just the two zero bytes of the terminator.
    uint16_t character = CharacterOf(byte);
    data += char(character & 0xFF);
    data += char(character >> 8);
  }
  return data + std::string(2, '\0');
}

bool TextOfValueData(const std::string& data, std::string* text1251) {
  text1251->clear();
  // The last two bytes must be the terminator. Data without one is refused rather than completed,
  // since the exact bytes have to be put back later; it is then logged as hex.
  if (data.size() < 2 || data.size() % 2 || data[data.size() - 2] || data[data.size() - 1]) return false;
  for (size_t i = 0; i + 2 < data.size(); i += 2) {
    // The casts stop a byte of 0x80 or more from being sign-extended and setting the high bits: 10
    // 04 gives 0x0410.
    uint16_t character = uint16_t((unsigned char)data[i] | (unsigned char)data[i + 1] << 8);
    unsigned char byte;
    // Zero needs its own test, because ByteOf would accept it as a plain character below 0x80.
    if (character == 0 || !ByteOf(character, &byte)) {
      text1251->clear();
      return false;
    }
    *text1251 += char(byte);
  }
  return true;
}
