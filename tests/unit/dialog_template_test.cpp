// The three page templates as the resource compiler stored them in the
// executable: header, font and every control in template order (which is
// also the order of tab stops and groups). The texts are compared in code
// page 1251, the bytes the installer's ANSI calls hand to the user.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "resources/resource_ids.h"

namespace {

// One control as read from the resource. className has been through ClassName, so it compares
// equal to the tables whether the template stored an ordinal or a name.
struct ControlTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  DWORD id;
  std::string className;  // lower case; predefined classes by name
  std::string text;       // code page 1251
};

// One page as read from the resource. menu and windowClass are empty when the template names none
// and "#n" for an ordinal. The font fields are zero or empty when the style announces no font.
struct DialogTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  std::string menu, windowClass, caption;
  WORD pointSize, weight;
  BYTE italic, charset;
  std::string font;
  std::vector<ControlTemplate> controls;
};

// Reads a DLGTEMPLATEEX with its DLGITEMTEMPLATEEX items.
class TemplateReader {
 public:
  // Keeps a pointer into the caller's data, which must outlive the reader. at_ counts bytes from
  // the start of the template.
  TemplateReader(const BYTE* data, DWORD size) : data_(data), size_(size), at_(0), ok_(true) {}

  // Once false it stays false. Failed reads give zeros, so a caller may read a run of fields and
  // ask once at the end, but must ask before relying on the values.
  bool ok() const { return ok_; }

  // Puts the value together from single bytes, low byte first, so at_ may stand at any offset:
  // 0x34 0x12 gives 0x1234. A read past the end leaves at_ where it is.
  WORD Word() {
    if (at_ + 2 > size_) return Fail();
    WORD value = (WORD)(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  DWORD Dword() {
    // Read in a statement of its own, because the order in which the operands of | are evaluated
    // is not fixed, and the low word comes first in the data.
    WORD low = Word();
    return low | (DWORD)Word() << 16;
  }
  BYTE Byte() {
    if (at_ + 1 > size_) return (BYTE)Fail();
    return data_[at_++];
  }
  // Rounds the offset up to a multiple of four: 26 becomes 28, and 28 stays. This matches the
  // format because offsets count from the template's start, not from an address in memory.
  void AlignDword() { at_ = (at_ + 3) & ~3u; }

  // A zero-terminated UTF-16 text, converted to code page 1251.
  std::string Text() {
    std::wstring wide;
    // A zero word ends the text, and so does the data's end, where Word also returns 0. Only ok_
    // tells the two apart.
    for (WORD c = Word(); ok_ && c; c = Word()) wide += (wchar_t)c;
    if (wide.empty()) return std::string();
    // In 1251 each character takes one byte, so this holds 1024 of them. A longer text makes the
    // conversion fail and comes back empty.
    char narrow[1024];
    int length = WideCharToMultiByte(1251, 0, wide.c_str(), (int)wide.size(), narrow, sizeof narrow, NULL, NULL);
    return std::string(narrow, length > 0 ? length : 0);
  }
  // sz_Or_Ord: nothing, an ordinal ("#n"), or a text.
  std::string TextOrOrdinal() {
    if (at_ + 2 > size_) return Fail(), std::string();
    // 0xFFFF announces an ordinal in the next word. The bytes are looked at without moving at_, so
    // that otherwise Text still reads its first character. "Nothing" is a single zero word, which
    // Text consumes and returns as empty. The ordinal 0x80 comes back as "#128".
    if (data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    return Text();
  }

 private:
  // Returns the 0 that a failed Word hands on, which also ends the loop in Text.
  WORD Fail() {
    ok_ = false;
    return 0;
  }
  const BYTE* data_;
  DWORD size_;
  DWORD at_;
  bool ok_;
};

// Brings both ways of naming a class to one spelling: "#128" is 0x80 and gives "button", "#130" is
// 0x82 and gives "static". Other names are lowered, since Windows compares class names without
// regard to case. An ordinal outside the six stays "#n" and so matches no row of the tables.
std::string ClassName(std::string name) {
  // The order is that of the ordinals 0x80 to 0x85, since the ordinal less 0x80 is the index.
  static const char* const kPredefined[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};
  if (name.size() > 1 && name[0] == '#') {
    int ordinal = atoi(name.c_str() + 1);
    if (ordinal >= 0x80 && ordinal <= 0x85) return kPredefined[ordinal - 0x80];
  }
  for (char& c : name) c = (char)tolower((unsigned char)c);
  return name;
}

::testing::AssertionResult LoadDialogTemplate(int id, DialogTemplate* dialog) {
  HMODULE module = GetModuleHandleA(NULL);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), (LPCSTR)RT_DIALOG);
  if (!resource) return ::testing::AssertionFailure() << "no dialog resource " << id;
  // The data belongs to the loaded module and needs no release. Everything kept from it is copied
  // into dialog.
  const BYTE* data = (const BYTE*)LockResource(LoadResource(module, resource));
  TemplateReader reader(data, SizeofResource(module, resource));
  // An extended template opens with version 1 and the signature 0xFFFF. The || reads the words in
  // that order; when the first is wrong, the second is not read.
  if (reader.Word() != 1 || reader.Word() != 0xFFFF)
    return ::testing::AssertionFailure() << "dialog " << id << " is not an extended template";
  // From here on the order of the reads is the layout of the format, so none may be moved or
  // dropped, even where the value is not kept.
  reader.Dword();  // help id
  dialog->exStyle = reader.Dword();
  dialog->style = reader.Dword();
  WORD count = reader.Word();
  // Positions and sizes are signed 16-bit values, hence the casts from WORD.
  dialog->x = (short)reader.Word();
  dialog->y = (short)reader.Word();
  dialog->cx = (short)reader.Word();
  dialog->cy = (short)reader.Word();
  dialog->menu = reader.TextOrOrdinal();
  dialog->windowClass = reader.TextOrOrdinal();
  dialog->caption = reader.Text();
  dialog->pointSize = dialog->weight = 0;
  dialog->italic = dialog->charset = 0;
  // The font block is in the template only when the style says so. Reading it regardless would
  // take the first control's bytes for a font and shift everything after it.
  if (dialog->style & (DS_SETFONT | DS_SHELLFONT)) {
    dialog->pointSize = reader.Word();
    dialog->weight = reader.Word();
    dialog->italic = reader.Byte();
    dialog->charset = reader.Byte();
    dialog->font = reader.Text();
  }
  // The count comes from the resource itself, so ok() also ends the loop when the data runs out
  // before the count is reached.
  for (WORD i = 0; i < count && reader.ok(); ++i) {
    // Every item starts on a four-byte boundary, while the texts and creation data before it may
    // end anywhere.
    reader.AlignDword();
    ControlTemplate control;
    reader.Dword();  // help id
    control.exStyle = reader.Dword();
    control.style = reader.Dword();
    control.x = (short)reader.Word();
    control.y = (short)reader.Word();
    control.cx = (short)reader.Word();
    control.cy = (short)reader.Word();
    // The extended format stores a full DWORD here, so IDC_STATIC, which is -1, reads as
    // 0xFFFFFFFF.
    control.id = reader.Dword();
    control.className = ClassName(reader.TextOrOrdinal());
    control.text = reader.TextOrOrdinal();
    WORD extra = reader.Word();
    // Creation data is not compared, but it must be passed over for the next item to be found.
    // Going byte by byte keeps the check against the data's end.
    for (WORD b = 0; b < extra; ++b) reader.Byte();
    dialog->controls.push_back(control);
  }
  // The one check for all the reads above. A control cut short may already be in the list, so the
  // content of dialog counts only after a success.
  if (!reader.ok()) return ::testing::AssertionFailure() << "dialog " << id << " ends early";
  return ::testing::AssertionSuccess();
}

// What a control must be. The extended style has no field here because ControlsInTemplateOrder
// expects 0 for every control.
struct ExpectedControl {
  int id;
  const char* className;
  const char* text;
  short x, y, cx, cy;
  DWORD style;  // the whole style
};

// What a page must be. controls points to one of the tables below and count is its number of rows.
struct ExpectedDialog {
  int id;
  DWORD style;
  short cx, cy;
  const char* font;
  WORD pointSize;
  int weight, charset;  // -1: not fixed
  const ExpectedControl* controls;
  size_t count;
};

const char kCaption[] = "Установка приложения Vantorel";
const DWORD kChild = WS_CHILD | WS_VISIBLE;
// The first radio button opens their group (the arrow keys stay within it)
// and takes its tab stop; the others get one only while marked.
const DWORD kRadio = BS_AUTORADIOBUTTON | kChild;
// WS_GROUP on every label also ends the group before it: on the mode page, IDC_MODE_WELCOME
// follows the last radio button and so closes the group that IDC_MODE_INSTALL opens.
const DWORD kText = SS_LEFT | kChild | WS_GROUP;
const DWORD kButton = BS_PUSHBUTTON | kChild | WS_TABSTOP;
// A group box is only a frame here, so it has neither a tab stop nor WS_GROUP.
const DWORD kFrame = BS_GROUPBOX | kChild;
const DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | kChild | WS_TABSTOP;
const DWORD kCheck = BS_AUTOCHECKBOX | kChild | WS_TABSTOP;
const DWORD kBar = WS_BORDER | PBS_SMOOTH | kChild;

// The rows stand in template order, not in the order seen on the page, and are compared by
// position. The four radio buttons must stay together, with IDC_MODE_INSTALL first, because it
// alone carries WS_GROUP and WS_TABSTOP.
const ExpectedControl kModeControls[] = {
    {IDC_MODE_NEXT, "button", "Далее >", 214, 206, 50, 14, BS_DEFPUSHBUTTON | kChild | WS_TABSTOP},
    {IDC_MODE_CANCEL, "button", "Отмена", 269, 206, 50, 14, kButton},
    {IDC_MODE_INSTALL, "button", "Установить", 40, 85, 56, 10, kRadio | WS_GROUP | WS_TABSTOP},
    {IDC_MODE_RUN, "button", "Запустить", 40, 112, 51, 10, kRadio},
    {IDC_MODE_REPAIR, "button", "Восстановить", 39, 139, 63, 10, kRadio},
    {IDC_MODE_REMOVE, "button", "Удалить", 39, 168, 45, 10, kRadio},
    {IDC_MODE_WELCOME, "static", "Вас приветствует установщик программы Vantorel", 15, 5, 286, 8, kText},
    {IDC_STATIC, "static", "Загрузка, установка и обновление продуктов компании Orvelstane, слежение за версиями",
     21, 16, 292, 18, kText},
    {IDC_STATIC, "static", "Программа 'Дравенлин' будет установлена на этот компьютер", 125, 85, 182, 24, kText},
    {IDC_STATIC, "static", "'Дравенлин' будет запущен без установки", 125, 112, 182, 24, kText},
    {IDC_STATIC, "static", "'Дравенлин' будет переустановлен на этом компьютере", 125, 139, 182, 24, kText},
    {IDC_STATIC, "static", "'Дравенлин' будет удален с этого компьютера", 125, 168, 182, 24, kText},
    {IDC_MODE_GROUP, "button", "", 5, 33, 330, 167, kFrame},
    {IDC_STATIC, "static", "Выберите, если хотите работать с программой позднее", 22, 49, 292, 18, kText},
};

// Tab goes from Next and Cancel to the install folder's "..." and edit field, then to the two
// check boxes, Back, and the work folder's "..." and edit field. Moving a row here to match a
// changed template therefore accepts a new tab order.
const ExpectedControl kFolderControls[] = {
    {IDC_FOLDER_NEXT, "button", "Далее >", 214, 206, 50, 14, BS_DEFPUSHBUTTON | kChild | WS_TABSTOP},
    {IDC_FOLDER_CANCEL, "button", "Отмена", 269, 206, 50, 14, kButton},
    {IDC_FOLDER_HEADING, "static", "Настройка устанавливаемого программного обеспечения", 21, 16, 292, 18, kText},
    {IDC_FOLDER_GROUP, "button", "", 5, 33, 330, 167, kFrame},
    {IDC_FOLDER_INSTALL_LABEL, "static", "Папка для установки", 22, 49, 292, 18, kText},
    {IDC_FOLDER_INSTALL_BROWSE, "button", "...", 297, 67, 21, 14, kButton},
    {IDC_FOLDER_INSTALL_EDIT, "edit", "", 21, 68, 269, 14, kEdit},
    {IDC_FOLDER_DESKTOP_LINK, "button", "Создать ярлык на рабочем столе", 25, 142, 129, 10, kCheck},
    {IDC_FOLDER_PROGRAMS_LINK, "button", "Создать ярлык в панели быстрого запуска", 25, 165, 163, 10, kCheck},
    {IDC_FOLDER_BACK, "button", "< Назад", 158, 206, 50, 14, kButton},
    {IDC_FOLDER_WORK_LABEL, "static", "Рабочая папка", 22, 92, 292, 18, kText},
    {IDC_FOLDER_WORK_BROWSE, "button", "...", 297, 110, 21, 14, kButton},
    {IDC_FOLDER_WORK_EDIT, "edit", "", 21, 111, 269, 14, kEdit},
};

// The files bar comes before the file bar in the template although it lies lower on the page, at y
// 171 against 151.
const ExpectedControl kProgressControls[] = {
    {IDC_PROGRESS_BUTTON, "button", "Отмена", 269, 206, 50, 14, kButton},
    {IDC_PROGRESS_HEADING, "static", "Состояние установки", 21, 16, 292, 18, kText},
    {IDC_PROGRESS_FILES_LABEL, "static", "Установочные файлы:", 22, 49, 292, 10, kText},
    {IDC_PROGRESS_GROUP, "button", "", 5, 33, 330, 167, kFrame},
    {IDC_PROGRESS_FILE_PATH, "static", ">", 21, 64, 299, 49, kText | SS_ENDELLIPSIS},
    {IDC_PROGRESS_FILES_BAR, "msctls_progress32", "", 11, 171, 318, 21, kBar},
    {IDC_PROGRESS_START_APP, "button", "Запустить 'Дравенлин' после установки", 19, 121, 306, 10, kCheck},
    {IDC_PROGRESS_FILE_BAR, "msctls_progress32", "", 11, 151, 318, 14, kBar},
};

// No WS_SYSMENU (no close box) and no WS_VISIBLE (the opener shows the page).
const DWORD kPageStyle = WS_POPUP | WS_CAPTION | DS_CENTER | DS_NOIDLEMSG | DS_SETFONT;

// Only the mode page fixes weight and character set; it is also one unit taller and lacks
// DS_FIXEDSYS. The row counts are taken from the tables, so adding a control needs no change here.
const ExpectedDialog kDialogs[] = {
    {IDD_MODE_PAGE, kPageStyle, 338, 230, "Microsoft Sans Serif", 8, 400, 204, kModeControls,
     sizeof kModeControls / sizeof kModeControls[0]},
    {IDD_FOLDER_PAGE, kPageStyle | DS_FIXEDSYS, 338, 229, "MS Shell Dlg", 8, -1, -1, kFolderControls,
     sizeof kFolderControls / sizeof kFolderControls[0]},
    {IDD_PROGRESS_PAGE, kPageStyle | DS_FIXEDSYS, 338, 229, "MS Shell Dlg", 8, -1, -1, kProgressControls,
     sizeof kProgressControls / sizeof kProgressControls[0]},
};

TEST(DialogTemplates, HeaderStyleCaptionAndFont) {
  for (const ExpectedDialog& expected : kDialogs) {
    SCOPED_TRACE(testing::Message() << "dialog " << expected.id);
    DialogTemplate dialog;
    // An ASSERT leaves the whole test, so the pages after one that cannot be read are not checked
    // in that run.
    ASSERT_TRUE(LoadDialogTemplate(expected.id, &dialog));
    // The whole style is compared, so an extra bit such as WS_VISIBLE fails as surely as a missing
    // one.
    EXPECT_EQ(expected.style, dialog.style) << std::hex << "style " << dialog.style;
    EXPECT_EQ((DWORD)WS_EX_APPWINDOW, dialog.exStyle) << std::hex << "extended style " << dialog.exStyle;
    // The stored position is zero because DS_CENTER places the page.
    EXPECT_EQ(0, dialog.x);
    EXPECT_EQ(0, dialog.y);
    EXPECT_EQ(expected.cx, dialog.cx);
    EXPECT_EQ(expected.cy, dialog.cy);
    EXPECT_EQ("", dialog.menu);
    EXPECT_EQ("", dialog.windowClass);
    EXPECT_EQ(kCaption, dialog.caption);
    EXPECT_EQ(expected.font, dialog.font);
    EXPECT_EQ(expected.pointSize, dialog.pointSize);
    if (expected.weight >= 0) {
      EXPECT_EQ(expected.weight, dialog.weight);
    }
    // italic is compared only where the character set is fixed, which is the mode page.
    if (expected.charset >= 0) {
      EXPECT_EQ(expected.charset, dialog.charset);
      EXPECT_EQ(0, dialog.italic);
    }
  }
}

TEST(DialogTemplates, ControlsInTemplateOrder) {
  for (const ExpectedDialog& expected : kDialogs) {
    SCOPED_TRACE(testing::Message() << "dialog " << expected.id);
    DialogTemplate dialog;
    ASSERT_TRUE(LoadDialogTemplate(expected.id, &dialog));
    // Must stop the test on a difference: the loop below indexes dialog.controls by the expected
    // count.
    ASSERT_EQ(expected.count, dialog.controls.size());
    for (size_t i = 0; i < expected.count; ++i) {
      const ExpectedControl& want = expected.controls[i];
      const ControlTemplate& got = dialog.controls[i];
      // The position is named as well as the id, because IDC_STATIC occurs several times on the
      // mode page and its id alone would not tell which row failed.
      SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.id << ")");
      // The cast turns the -1 of IDC_STATIC into 0xFFFFFFFF, the form in which the template holds
      // it.
      EXPECT_EQ((DWORD)want.id, got.id);
      EXPECT_EQ(want.className, got.className);
      EXPECT_EQ(want.text, got.text);
      EXPECT_EQ(want.style, got.style) << std::hex << "style " << got.style;
      EXPECT_EQ(0u, got.exStyle) << std::hex << "extended style " << got.exStyle;
      EXPECT_EQ(want.x, got.x);
      EXPECT_EQ(want.y, got.y);
      EXPECT_EQ(want.cx, got.cx);
      EXPECT_EQ(want.cy, got.cy);
    }
  }
}

// Programs outside the installer find its pages and controls by number (the
// end-to-end driver, any tool that works the pages), and the tables above
// name them, so a number changed in resource_ids.h would pass them.
TEST(ResourceIds, KeepTheirNumbers) {
// #name keeps the constant's spelling for the failure message, while the plain name expands to its
// value: IDC_MODE_NEXT gives "IDC_MODE_NEXT", its value in resource_ids.h, and 1032. The numbers
// 1021, 1022 and 1023 each serve both the folder page and the progress page, so a control's number
// identifies it only together with its page.
#define VANTOREL_ID(name, number) {#name, name, number}
  static const struct {
    const char* name;
    int id;
    int number;
  } kIds[] = {
      VANTOREL_ID(IDD_MODE_PAGE, 102),
      VANTOREL_ID(IDD_FOLDER_PAGE, 106),
      VANTOREL_ID(IDD_PROGRESS_PAGE, 107),
      VANTOREL_ID(IDI_INSTALLER, 104),
      VANTOREL_ID(IDR_PAYLOAD_PROGRAM, 109),
      VANTOREL_ID(IDR_PAYLOAD_WORK, 110),
      VANTOREL_ID(IDR_PAYLOAD_SUMS, 111),
      VANTOREL_ID(IDC_STATIC, -1),
      VANTOREL_ID(IDC_MODE_NEXT, 1032),
      VANTOREL_ID(IDC_MODE_CANCEL, 1031),
      VANTOREL_ID(IDC_MODE_INSTALL, 1003),
      VANTOREL_ID(IDC_MODE_RUN, 1004),
      VANTOREL_ID(IDC_MODE_REPAIR, 1005),
      VANTOREL_ID(IDC_MODE_REMOVE, 1007),
      VANTOREL_ID(IDC_MODE_WELCOME, 1006),
      VANTOREL_ID(IDC_MODE_GROUP, 1011),
      VANTOREL_ID(IDC_FOLDER_NEXT, 1030),
      VANTOREL_ID(IDC_FOLDER_CANCEL, 1029),
      VANTOREL_ID(IDC_FOLDER_BACK, 3),
      VANTOREL_ID(IDC_FOLDER_HEADING, 1017),
      VANTOREL_ID(IDC_FOLDER_GROUP, 1018),
      VANTOREL_ID(IDC_FOLDER_INSTALL_LABEL, 1016),
      VANTOREL_ID(IDC_FOLDER_INSTALL_EDIT, 1015),
      VANTOREL_ID(IDC_FOLDER_INSTALL_BROWSE, 1014),
      VANTOREL_ID(IDC_FOLDER_WORK_LABEL, 1021),
      VANTOREL_ID(IDC_FOLDER_WORK_EDIT, 1023),
      VANTOREL_ID(IDC_FOLDER_WORK_BROWSE, 1022),
      VANTOREL_ID(IDC_FOLDER_DESKTOP_LINK, 1019),
      VANTOREL_ID(IDC_FOLDER_PROGRAMS_LINK, 1020),
      VANTOREL_ID(IDC_PROGRESS_BUTTON, 1028),
      VANTOREL_ID(IDC_PROGRESS_HEADING, 1023),
      VANTOREL_ID(IDC_PROGRESS_FILES_LABEL, 1024),
      VANTOREL_ID(IDC_PROGRESS_GROUP, 1026),
      VANTOREL_ID(IDC_PROGRESS_FILE_PATH, 1025),
      VANTOREL_ID(IDC_PROGRESS_FILE_BAR, 1027),
      VANTOREL_ID(IDC_PROGRESS_FILES_BAR, 1021),
      VANTOREL_ID(IDC_PROGRESS_START_APP, 1022),
  };
#undef VANTOREL_ID
  // EXPECT goes on after a difference, so one run names every number that changed.
  for (const auto& c : kIds) EXPECT_EQ(c.number, c.id) << c.name;
}

}  // namespace
