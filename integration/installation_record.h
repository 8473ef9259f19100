// What an installation of Vantorel is, each name spelled here alone: the
// files the installer itself puts beside the payload, the folder suffix, the
// shortcuts and their folders, the uninstall entry and its values, the
// file-type keys and which of their values are ours, with the data we write.
// The installer's registration, its Remove without an uninstaller, the mode
// page and the demo uninstaller all take them from here; so does the packer,
// which refuses payload files that would take these names. Plain C++ on code
// page 1251 texts, no Windows headers, so that the host build compiles it.
// (The name and the text rule of "workpath" live in payload/workpath.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- files

// The program the shortcuts, the open command and the icon name, and the
// uninstaller the uninstall entry starts: both directly in the install folder.
inline constexpr char kProgramFileName[] = "Vantorel.exe";
inline constexpr char kUninstallerFileName[] = "Uninstall.exe";
// The installation log beside "workpath" (integration/installation_log.h),
// and the name it is written under before it is renamed over the old one.
inline constexpr char kLogFileName[] = "vantorel-installation.log";
inline constexpr char kLogPartialFileName[] = "vantorel-installation.log.new";
// The record of a run under way, beside the log.
inline constexpr char kJournalFileName[] = "vantorel-run.journal";

// Appended to every default folder and to every folder chosen by browsing.
inline constexpr char kFolderSuffix[] = "\\Orvelstane\\Vantorel";
// Below the user's TEMP: the folder Run without installing writes into. Its
// Uninstall.exe is not an installation's.
inline constexpr char kRunFolderSuffix[] = "\\Orvelstane\\Vantorel_Temp";

// The maker's folder: the first part of the suffix, and the programs menu's
// sub-folder on Vista and later.
inline constexpr char kMakersFolderName[] = "Orvelstane";

// The name of both shortcuts.
inline constexpr char kShortcutFileName[] = "Vantorel.lnk";

// True when name (a file name, no folder) is one the installer writes into
// the install folder itself, so that no payload file may take it.
bool IsInstallerOwnFileName(const char* name);

// ---------------------------------------------------------------- the uninstall entry

// Under HKEY_LOCAL_MACHINE, in the registry view of RecordRegistryView.
inline constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantorel";
inline constexpr char kInstallLocationValue[] = "InstallLocation";
inline constexpr char kDesktopShortcutValue[] = "TableShortcut";
inline constexpr char kProgramsShortcutValue[] = "PanelShortcut";
// The program's size as the list of installed programs shows it (and sorts
// by): REG_DWORD, kilobytes.
inline constexpr char kEstimatedSizeValue[] = "EstimatedSize";

// The EstimatedSize of an installation whose program and work files take
// bytes: kilobytes rounded up, so that a few bytes never read as nothing;
// at most what 32 bits hold.
unsigned long EstimatedSizeKilobytes(uint64_t bytes);

// The view flag (KEY_WOW64_64KEY, 0x0100) on 64-bit Windows, else none:
// every key of an installation lies in the native view, where the list of
// installed programs reads it.
inline constexpr unsigned long kNativeViewFlag = 0x0100;
inline unsigned long RecordRegistryView(bool is64BitOs) { return is64BitOs ? kNativeViewFlag : 0; }

// ---------------------------------------------------------------- texts built from the install folder

// "<dir>\Vantorel.exe" and its variants, as the entry, the open commands and
// the icon store them. Each returns false (out empty) when the text would
// need more than 259 characters: a cut text would name another file.
bool ProgramPathText(const char* installDir, std::string* out);     // <dir>\Vantorel.exe
bool QuotedProgramText(const char* installDir, std::string* out);   // "<dir>\Vantorel.exe"
bool OpenCommandText(const char* installDir, std::string* out);     // "<dir>\Vantorel.exe" "%1"
bool IconReferenceText(const char* installDir, std::string* out);   // <dir>\Vantorel.exe,0
bool UninstallCommandText(const char* installDir, std::string* out);  // "<dir>\Uninstall.exe"

// ---------------------------------------------------------------- file-type keys

// The data of a value we write into a shared key.
enum OurValueData {
  kDataApplicationKey,  // "Applications\Vantorel.exe"
  kDataContentType,     // "application/package"
  kDataPerceivedType,   // "package"
  kDataOpenCommand,     // OpenCommandText
  kDataIconReference,   // IconReferenceText
};

struct FileTypeValue {
  const char* key;   // beneath HKEY_CLASSES_ROOT
  const char* name;  // "" is the key's default value
  OurValueData data;
};

// The extension, the application's key it names as its program, whose
// open command starts Vantorel.exe, and the file type "qvl" with a command
// of its own. Each is the top of a tree below (kFileTypeTops).
inline constexpr char kExtensionKey[] = ".qvp";
inline constexpr char kApplicationKey[] = "Applications\\Vantorel.exe";
inline constexpr char kApplicationCommandKey[] = "Applications\\Vantorel.exe\\shell\\open\\command";
inline constexpr char kFileTypeKey[] = "qvl";
inline constexpr char kFileTypeCommandKey[] = "qvl\\shell\\open\\command";

// Every value an installation writes beneath HKEY_CLASSES_ROOT, in writing
// order. Another program may own these keys too (".qvp" is an extension
// anyone may claim): only these values are ours, and what they held before
// is recorded so that Remove can put it back.
inline constexpr FileTypeValue kFileTypeValues[] = {
    {kExtensionKey, "", kDataApplicationKey},
    {kExtensionKey, "Content Type", kDataContentType},
    {kExtensionKey, "PerceivedType", kDataPerceivedType},
    {kApplicationCommandKey, "", kDataOpenCommand},
    {kFileTypeCommandKey, "", kDataOpenCommand},
    {"qvl\\DefaultIcon", "", kDataIconReference},
};
inline constexpr size_t kFileTypeValueCount = sizeof(kFileTypeValues) / sizeof(kFileTypeValues[0]);

// Every key an installation creates beneath HKEY_CLASSES_ROOT, in creating
// order (".qvp\OpenWithList\Vantorel.exe" holds no value: its existence
// offers the program in "Open with").
inline constexpr const char* kFileTypeKeys[] = {
    kExtensionKey,
    ".qvp\\OpenWithList\\Vantorel.exe",
    kApplicationCommandKey,
    kFileTypeCommandKey,
    "qvl\\DefaultIcon",
};
inline constexpr size_t kFileTypeKeyCount = sizeof(kFileTypeKeys) / sizeof(kFileTypeKeys[0]);

// The tops of those trees: a key is deleted, up to its top, only when
// nothing is left in it ("Applications" itself is the system's). ".qvp"
// names the application key rather than a folder: both trees are an
// installation's while the application key's command starts it.
struct FileTypeTop {
  const char* key;
  bool followsApplicationKey;
};
inline constexpr FileTypeTop kFileTypeTops[] = {
    {kExtensionKey, true}, {kApplicationKey, true}, {kFileTypeKey, false}};

// The top that key lies in (or is), or null.
const FileTypeTop* FileTypeTopOf(const char* key);

// The data we write for a value, built for installDir; false when a text
// built from the folder would not fit.
bool OurValueText(OurValueData data, const char* installDir, std::string* out);

// True when text is what an installation of Vantorel writes into a value
// of this kind: the fixed texts, or an open command or an icon naming a
// Vantorel.exe in any folder. Found before Install writes, such a value is
// an earlier installation's, not another program's, and is not recorded as
// what Remove must put back.
bool IsVantorelValueText(OurValueData data, const char* text);

// ---------------------------------------------------------------- comparisons

// Windows compares file names and registry names without regard to case:
// SameNames1251 (payload/name_rules.h).
bool SameRecordText(const char* a, const char* b);
bool SameRecordText(const std::string& a, const std::string& b);

// Two folder texts name the same folder: case ignored, trailing backslashes
// ignored ("C:\" keeps its own). Both must be in their long canonical form
// (GetLongPathName) for an 8.3 spelling to match.
bool SameRecordFolder(const char* a, const char* b);

// True when command ("\"C:\X\Vantorel.exe\" \"%1\"", or unquoted up to the
// first blank) starts the Vantorel.exe of installDir.
bool CommandStartsProgramIn(const char* command, const char* installDir);

// ---------------------------------------------------------------- shortcuts

// A path recorded in the uninstall entry is a shortcut of ours only when it
// is "Vantorel.lnk" directly in one of the shortcut folders the installer
// uses: the common desktop, the common programs menu, or the maker's folder
// in that menu. The folders are given as the shell names them.
bool IsOurShortcutPath(const char* path, const char* commonDesktop, const char* commonPrograms);

// The maker's programs-menu folder when path is our shortcut in it, else
// empty: the folder goes too when the shortcut leaves it empty.
std::string MakersShortcutFolder(const char* path, const char* commonPrograms);
