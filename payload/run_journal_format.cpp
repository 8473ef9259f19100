/*
 * Turns the run journal into text and back, in the callers' buffers and with no state kept between
 * calls. ParseJournalRecord decides what counts as a record: FormatJournalRecord passes the line
 * it has just built through it, and ReadJournalText does so with the complete lines after the
 * head. Reading goes in a fixed order: ReadJournalText checks the whole text and yields bodyStart
 * and bodyEnd, and PreviousJournalRecord then steps back between those two, one record a call.
 * Opening, writing and deleting the journal file, and acting on its records, are left to the
 * callers.
 */
#include "payload/run_journal_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "payload/name_rules.h"

namespace {

const char kMagic[] = "Vantorel run journal";
const int kVersion = 1;
// Indexed by RunKind, and ReadJournalText casts the index it finds back to RunKind, so the order
// must stay that of the enum. The words are part of the format: with one changed, journals already
// written no longer read.
const char* const kRunNames[] = {"install", "repair", "remove"};
const char* const kRegistryRootNames[] = {"HKLM", "HKCR"};
const char kHexDigits[] = "0123456789abcdef";

// A field as the format holds it: no TAB and no line end inside.
bool IsFieldText(const char* text) {
  // A TAB would add a field and an LF would end the record early, so a text holding either could
  // not be read back as one field.
  return std::strpbrk(text, "\t\r\n") == NULL;
}

bool IsRoot(char root) { return root == 'A' || root == 'W'; }

// "<path><suffix>" alone or followed by a number from first to last.
bool IsPathWithSuffix(const char* candidate, const char* path, const char* suffix, int first, int last) {
  size_t pathLength = std::strlen(path);
  size_t suffixLength = std::strlen(suffix);
  if (std::strncmp(candidate, path, pathLength) != 0 ||
      std::strncmp(candidate + pathLength, suffix, suffixLength) != 0)
    return false;
  const char* number = candidate + pathLength + suffixLength;
  if (!*number) return true;
  // The first digit keeps out what strtol would otherwise accept, a sign, a space or a leading
  // zero, so a number has one spelling. With the range 1 to 9, suffix alone and suffix "3" pass,
  // while "0", "03", "10" and "3x" fail.
  if (*number < '1' || *number > '9') return false;
  char* end = NULL;
  long n = std::strtol(number, &end, 10);
  return *end == 0 && n >= first && n <= last;
}

// Splits a line into at most count fields at its TABs; false unless it has
// exactly count. The fields point into copy, whose TABs become zeros.
bool SplitFields(char* copy, char** fields, int count) {
  int n = 0;
  fields[n++] = copy;
  for (char* p = copy; *p; ++p) {
    if (*p != '\t') continue;
    // Tested before the pointer is stored, so a line with too many TABs cannot write past the
    // caller's array. Empty fields count: "file", "A", "x" and a closing TAB make four, the last
    // one empty.
    if (n == count) return false;
    *p = 0;
    fields[n++] = p + 1;
  }
  return n == count;
}

bool CopyField(char* out, const char* field) {
  size_t length = std::strlen(field);
  // Refused rather than cut to fit: a shortened path would name a different file or key.
  if (length >= kPathTextBytes) return false;
  std::memcpy(out, field, length + 1);
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The registry root and the key below it, never the root itself.
bool ParseKey(char** fields, JournalRecord* record) {
  if (std::strcmp(fields[1], kRegistryRootNames[kRootMachine]) == 0)
    record->registryRoot = kRootMachine;
  else if (std::strcmp(fields[1], kRegistryRootNames[kRootClasses]) == 0)
    record->registryRoot = kRootClasses;
  else
    return false;
  return fields[2][0] && fields[2][0] != '\\' && CopyField(record->path, fields[2]);
}

bool ParseValue(char** fields, JournalRecord* record) {
  if (!ParseKey(fields, record) || !CopyField(record->other, fields[3])) return false;
  // "-" means the value was not there and must come with empty data. A type with empty data is
  // another case: the value was there and held zero bytes.
  record->hadValue = std::strcmp(fields[4], "-") != 0;
  record->valueType = 0;
  record->dataBytes = 0;
  if (!record->hadValue) return !fields[5][0];
  char* end = NULL;
  unsigned long type = std::strtoul(fields[4], &end, 10);
  if (end == fields[4] || *end) return false;
  record->valueType = type;
  size_t digits = std::strlen(fields[5]);
  // Two digits make one byte, so an odd count is damage, and the size is checked before the loop
  // fills data. "4100" gives two bytes: 4 * 16 + 1 = 65, then 0.
  if (digits % 2 || digits / 2 > kJournalValueBytes) return false;
  for (size_t i = 0; i < digits / 2; ++i) {
    int high = HexValue(fields[5][2 * i]);
    int low = HexValue(fields[5][2 * i + 1]);
    if (high < 0 || low < 0) return false;
    record->data[i] = (unsigned char)(high * 16 + low);
  }
  record->dataBytes = digits / 2;
  return true;
}

// record->kind must be set before the call, as it decides which rule the fourth field follows.
// Folder and delete records have three fields and end early.
bool ParseBelowRoot(char** fields, int count, JournalRecord* record) {
  if (std::strlen(fields[1]) != 1 || !IsRoot(fields[1][0])) return false;
  record->root = fields[1][0];
  if (!IsPlainRelativePath(fields[2]) || !CopyField(record->path, fields[2])) return false;
  if (count < 4) return true;
  if (!CopyField(record->other, fields[3])) return false;
  // The kept name has to be the path itself plus the suffix, so a record cannot send a rename to
  // an unrelated name. Empty is allowed here, for a file that replaced nothing; a user's copy
  // below must have a name.
  if (record->kind == kRecordFile)
    return !record->other[0] || IsPathWithSuffix(record->other, record->path, kKeptSuffix, 1, 9);
  return IsPathWithSuffix(record->other, record->path, kUserCopySuffix, 2, kUserCopyNames);
}

// The line's end: where its LF is, or length when it has none.
size_t LineEnd(const char* text, size_t from, size_t length) {
  const void* found = std::memchr(text + from, '\n', length - from);
  // A result equal to length can only mean that no LF was found, since an LF lies before length.
  // ReadJournalText relies on this to tell a cut-off line.
  return found ? size_t(static_cast<const char*>(found) - text) : length;
}

// Copies the line from..end (CR dropped) into a buffer of kJournalLineBytes.
bool TakeLine(const char* text, size_t from, size_t end, char* line) {
  size_t length = end - from;
  // The test of length matters for an empty line, where text[end - 1] would belong to the line
  // before.
  if (length && text[end - 1] == '\r') --length;
  // A zero byte inside the line is refused because the string functions used on the copy would
  // stop there and leave the rest unchecked.
  if (length >= kJournalLineBytes || std::memchr(text + from, 0, length)) return false;
  std::memcpy(line, text + from, length);
  line[length] = 0;
  return true;
}

}  // namespace

bool IsPlainRelativePath(const char* path) {
  // Checks the path part by part: "dir\a.txt" is tested as "dir" and then "a.txt". A backslash at
  // the start or end, or two in a row, gives a part of length 0 and fails.
  size_t length = std::strlen(path);
  if (length == 0 || length > kMaxPathChars) return false;
  for (const char* part = path;;) {
    const char* end = std::strchr(part, '\\');
    size_t partLength = end ? size_t(end - part) : std::strlen(part);
    char character;
    // Also refuses "." and ".." (a trailing dot) and an empty part.
    if (partLength == 0 || WindowsNameFault(part, partLength, &character) != kNameFits) return false;
    if (!end) return true;
    part = end + 1;
  }
}

bool FormatJournalHead(const JournalHead& head, char* text, size_t bytes) {
  // A Remove may not know its work folder (no usable workpath): empty.
  if (!IsFieldText(head.installDir) || !IsFieldText(head.workDir) || !head.installDir[0]) return false;
  int n = std::snprintf(text, bytes, "%s\t%d\nrun\t%s\nfolders\t%s\t%s\n", kMagic, kVersion, kRunNames[head.kind],
                        head.installDir, head.workDir);
  // snprintf returns the length the whole text needs, so a result of bytes or more means the head
  // was cut.
  return n > 0 && size_t(n) < bytes;
}

bool FormatJournalRecord(const JournalRecord& record, char* text, size_t bytes) {
  int n = -1;
  switch (record.kind) {
    case kRecordFile:
    case kRecordKeep:
      // Only the second path is tested here. A TAB in record.path yields a field too many when the
      // line is read back below, and IsPlainRelativePath takes no control character.
      if (!IsFieldText(record.other)) return false;
      n = std::snprintf(text, bytes, "%s\t%c\t%s\t%s\n", record.kind == kRecordFile ? "file" : "keep", record.root,
                        record.path, record.other);
      break;
    case kRecordFolder:
    case kRecordDelete:
      n = std::snprintf(text, bytes, "%s\t%c\t%s\n", record.kind == kRecordFolder ? "folder" : "delete", record.root,
                        record.path);
      break;
    case kRecordNewKey:
    case kRecordKeyValues:
      if (!IsFieldText(record.path)) return false;
      n = std::snprintf(text, bytes, "%s\t%s\t%s\n", record.kind == kRecordNewKey ? "key" : "values",
                        kRegistryRootNames[record.registryRoot], record.path);
      break;
    case kRecordLink:
      if (!IsFieldText(record.path) || !IsFieldText(record.other)) return false;
      n = std::snprintf(text, bytes, "link\t%s\t%s\n", record.path, record.other);
      break;
    case kRecordValue: {
      if (!IsFieldText(record.path) || !IsFieldText(record.other) || record.dataBytes > kJournalValueBytes)
        return false;
      char hex[2 * kJournalValueBytes + 1];
      for (size_t i = 0; i < record.dataBytes; ++i) {
        hex[2 * i] = kHexDigits[record.data[i] >> 4];
        hex[2 * i + 1] = kHexDigits[record.data[i] & 15];
      }
      // Without an earlier value the data field is left empty whatever dataBytes says, since
      // ParseValue refuses data after "-".
      hex[record.hadValue ? 2 * record.dataBytes : 0] = 0;
      char type[16] = "-";
      if (record.hadValue) std::snprintf(type, sizeof type, "%lu", record.valueType);
      n = std::snprintf(text, bytes, "value\t%s\t%s\t%s\t%s\t%s\n", kRegistryRootNames[record.registryRoot],
                        record.path, record.other, type, hex);
      break;
    }
    case kRecordCommit:
      n = std::snprintf(text, bytes, "commit\n");
      break;
  }
  if (n <= 0 || size_t(n) >= bytes) return false;
  // What is written must read back as the same record: a path that the
  // reader would refuse is refused here, before the run relies on it.
  JournalRecord back;
  return ParseJournalRecord(text, size_t(n) - 1, &back);
}

bool ParseJournalRecord(const char* text, size_t length, JournalRecord* record) {
  char line[kJournalLineBytes];
  if (!TakeLine(text, 0, length, line)) return false;
  char* fields[7];
  // Only these fields are cleared. The registry and value fields keep what an earlier call left in
  // them, so a caller must look at kind before using them. After a false return the record may be
  // partly filled.
  record->path[0] = 0;
  record->other[0] = 0;
  record->root = 0;
  // Matched before the search for a TAB because a commit has none; any other line without a TAB is
  // refused.
  if (std::strcmp(line, "commit") == 0) {
    record->kind = kRecordCommit;
    return true;
  }
  const char* tab = std::strchr(line, '\t');
  if (!tab) return false;
  size_t nameLength = size_t(tab - line);
  if (std::strncmp(line, "file\t", 5) == 0 || std::strncmp(line, "keep\t", 5) == 0) {
    record->kind = line[0] == 'f' ? kRecordFile : kRecordKeep;
    return SplitFields(line, fields, 4) && ParseBelowRoot(fields, 4, record);
  }
  if ((nameLength == 6 && std::strncmp(line, "folder", 6) == 0) ||
      (nameLength == 6 && std::strncmp(line, "delete", 6) == 0)) {
    record->kind = line[0] == 'f' ? kRecordFolder : kRecordDelete;
    return SplitFields(line, fields, 3) && ParseBelowRoot(fields, 3, record);
  }
  if (nameLength == 4 && std::strncmp(line, "link", 4) == 0) {
    record->kind = kRecordLink;
    // A shortcut is named by its full path, so the rule for relative paths does not apply. Its
    // kept name must still be empty or derived from the shortcut's own path.
    return SplitFields(line, fields, 3) && fields[1][0] && CopyField(record->path, fields[1]) &&
           CopyField(record->other, fields[2]) &&
           (!record->other[0] || IsPathWithSuffix(record->other, record->path, kKeptSuffix, 1, 9));
  }
  if ((nameLength == 3 && std::strncmp(line, "key", 3) == 0) ||
      (nameLength == 6 && std::strncmp(line, "values", 6) == 0)) {
    record->kind = nameLength == 3 ? kRecordNewKey : kRecordKeyValues;
    return SplitFields(line, fields, 3) && ParseKey(fields, record);
  }
  // The length separates "value" from "values", which begins with the same five letters.
  if (nameLength == 5 && std::strncmp(line, "value", 5) == 0) {
    record->kind = kRecordValue;
    return SplitFields(line, fields, 6) && ParseValue(fields, record);
  }
  return false;
}

bool ReadJournalText(const char* text, size_t length, JournalHead* head, size_t* bodyStart, size_t* bodyEnd,
                     bool* committed) {
  *committed = false;
  char line[kJournalLineBytes];
  char* fields[3];
  size_t at = 0;
  // The three head lines, each complete.
  for (int i = 0; i < 3; ++i) {
    size_t end = LineEnd(text, at, length);
    // A head line without its LF fails here just as a damaged one does; JournalHeadCutOff tells
    // the two apart.
    if (end == length || !TakeLine(text, at, end, line)) return false;
    at = end + 1;
    if (i == 0) {
      char expected[64];
      std::snprintf(expected, sizeof expected, "%s\t%d", kMagic, kVersion);
      // The whole line must match, version included, so a journal of another version is refused
      // before its records are looked at.
      if (std::strcmp(line, expected) != 0) return false;
    } else if (i == 1) {
      if (!SplitFields(line, fields, 2) || std::strcmp(fields[0], "run") != 0) return false;
      int kind = 0;
      while (kind < 3 && std::strcmp(fields[1], kRunNames[kind]) != 0) ++kind;
      if (kind == 3) return false;
      head->kind = RunKind(kind);
    } else {
      if (!SplitFields(line, fields, 3) || std::strcmp(fields[0], "folders") != 0 || !fields[1][0] ||
          !CopyField(head->installDir, fields[1]) || !CopyField(head->workDir, fields[2]))
        return false;
    }
  }
  *bodyStart = at;
  *bodyEnd = at;
  JournalRecord record;
  while (at < length) {
    size_t end = LineEnd(text, at, length);
    // Cut off while it was written: its change was never begun.
    if (end == length) break;
    // A complete line after the commit makes the journal damaged, whereas a cut-off one has
    // already ended the loop. On false the output values may be partly set and must not be used.
    if (*committed || !ParseJournalRecord(text + at, end - at, &record)) return false;
    *committed = record.kind == kRecordCommit;
    // *bodyEnd moves only past a line that parsed, so a cut-off tail stays outside what
    // PreviousJournalRecord walks.
    at = end + 1;
    *bodyEnd = at;
  }
  return true;
}

bool JournalHeadCutOff(const char* text, size_t length) {
  // Counts line ends only and does not look at the content; an empty file counts as cut off.
  size_t lines = 0;
  for (size_t at = 0; at < length && lines < 3; ++at)
    if (text[at] == '\n') ++lines;
  return lines < 3;
}

bool PreviousJournalRecord(const char* text, size_t bodyStart, size_t* end, JournalRecord* record) {
  if (*end <= bodyStart) return false;
  // *end is just past an LF; the record begins after the LF before it.
  size_t lineEnd = *end - 1;
  // Starting on the record's own LF makes the loop test the byte before it, so that LF is not
  // taken for the previous record's. With bodyStart 40 and *end 47, "commit" spans 40 to 46, *end
  // becomes 40 and the next call returns false.
  size_t start = lineEnd;
  while (start > bodyStart && text[start - 1] != '\n') --start;
  *end = start;
  return ParseJournalRecord(text + start, lineEnd - start, record);
}
