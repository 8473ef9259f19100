// The three page templates as the resource compiler stored them in the
// executable: header, font and every control in template order (which is
// also the order of tab stops and groups). The texts are compared in code
// page 1251, the bytes the installer's ANSI calls hand to the user.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

namespace {

struct ControlTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  DWORD id;
  std::string className;  // lower case; predefined classes by name
  std::string text;       // code page 1251
};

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
  TemplateReader(const BYTE* data, DWORD size) : data_(data), size_(size), at_(0), ok_(true) {}

  bool ok() const { return ok_; }

  WORD Word() {
    if (at_ + 2 > size_) return Fail();
    WORD value = (WORD)(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return value;
  }
  DWORD Dword() {
    WORD low = Word();
    return low | (DWORD)Word() << 16;
  }
  BYTE Byte() {
    if (at_ + 1 > size_) return (BYTE)Fail();
    return data_[at_++];
  }
  void AlignDword() { at_ = (at_ + 3) & ~3u; }

  // A zero-terminated UTF-16 text, converted to code page 1251.
  std::string Text() {
    std::wstring wide;
    for (WORD c = Word(); ok_ && c; c = Word()) wide += (wchar_t)c;
    if (wide.empty()) return std::string();
    char narrow[1024];
    int length = WideCharToMultiByte(1251, 0, wide.c_str(), (int)wide.size(), narrow, sizeof narrow, NULL, NULL);
    return std::string(narrow, length > 0 ? length : 0);
  }
  // sz_Or_Ord: nothing, an ordinal ("#n"), or a text.
  std::string TextOrOrdinal() {
    if (at_ + 2 > size_) return Fail(), std::string();
    if (data_[at_] == 0xFF && data_[at_ + 1] == 0xFF) {
      Word();
      return "#" + std::to_string(Word());
    }
    return Text();
  }

 private:
  WORD Fail() {
    ok_ = false;
    return 0;
  }
  const BYTE* data_;
  DWORD size_;
  DWORD at_;
  bool ok_;
};

std::string ClassName(std::string name) {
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
  const BYTE* data = (const BYTE*)LockResource(LoadResource(module, resource));
  TemplateReader reader(data, SizeofResource(module, resource));
  if (reader.Word() != 1 || reader.Word() != 0xFFFF)
    return ::testing::AssertionFailure() << "dialog " << id << " is not an extended template";
  reader.Dword();  // help id
  dialog->exStyle = reader.Dword();
  dialog->style = reader.Dword();
  WORD count = reader.Word();
  dialog->x = (short)reader.Word();
  dialog->y = (short)reader.Word();
  dialog->cx = (short)reader.Word();
  dialog->cy = (short)reader.Word();
  dialog->menu = reader.TextOrOrdinal();
  dialog->windowClass = reader.TextOrOrdinal();
  dialog->caption = reader.Text();
  dialog->pointSize = dialog->weight = 0;
  dialog->italic = dialog->charset = 0;
  if (dialog->style & (DS_SETFONT | DS_SHELLFONT)) {
    dialog->pointSize = reader.Word();
    dialog->weight = reader.Word();
    dialog->italic = reader.Byte();
    dialog->charset = reader.Byte();
    dialog->font = reader.Text();
  }
  for (WORD i = 0; i < count && reader.ok(); ++i) {
    reader.AlignDword();
    ControlTemplate control;
    reader.Dword();  // help id
    control.exStyle = reader.Dword();
    control.style = reader.Dword();
    control.x = (short)reader.Word();
    control.y = (short)reader.Word();
    control.cx = (short)reader.Word();
    control.cy = (short)reader.Word();
    control.id = reader.Dword();
    control.className = ClassName(reader.TextOrOrdinal());
    control.text = reader.TextOrOrdinal();
    WORD extra = reader.Word();
    for (WORD b = 0; b < extra; ++b) reader.Byte();
    dialog->controls.push_back(control);
  }
  if (!reader.ok()) return ::testing::AssertionFailure() << "dialog " << id << " ends early";
  return ::testing::AssertionSuccess();
}

struct ExpectedControl {
  int id;
  const char* className;
  const char* text;
  short x, y, cx, cy;
  DWORD style;  // the whole style
};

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
const DWORD kRadio = BS_AUTORADIOBUTTON | kChild;  // no tab stop: Tab moves between the push buttons only
const DWORD kText = SS_LEFT | kChild | WS_GROUP;
const DWORD kButton = BS_PUSHBUTTON | kChild | WS_TABSTOP;
const DWORD kFrame = BS_GROUPBOX | kChild;
const DWORD kEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | kChild | WS_TABSTOP;
const DWORD kCheck = BS_AUTOCHECKBOX | kChild | WS_TABSTOP;
const DWORD kBar = WS_BORDER | PBS_SMOOTH | kChild;

const ExpectedControl kModeControls[] = {
    {1032, "button", "Далее >", 214, 206, 50, 14, BS_DEFPUSHBUTTON | kChild | WS_TABSTOP},
    {1031, "button", "Отмена", 269, 206, 50, 14, kButton},
    {1003, "button", "Установить", 40, 85, 56, 10, kRadio},
    {1004, "button", "Запустить", 40, 112, 51, 10, kRadio},
    {1005, "button", "Восстановить", 39, 139, 63, 10, kRadio},
    {1007, "button", "Удалить", 39, 168, 45, 10, kRadio},
    {1006, "static", "Вас приветствует установщик программы Vantorel", 15, 5, 286, 8, kText},
    {-1, "static", "Загрузка, установка и обновление продуктов компании Orvelstane, слежение за версиями", 21, 16,
     292, 18, kText},
    {-1, "static", "Программа 'Дравенлин' будет установлена на этот компьютер", 125, 85, 182, 24, kText},
    {-1, "static", "'Дравенлин' будет запущен без установки", 125, 112, 182, 24, kText},
    {-1, "static", "'Дравенлин' будет переустановлен на этом компьютере", 125, 139, 182, 24, kText},
    {-1, "static", "'Дравенлин' будет удален с этого компьютера", 125, 168, 182, 24, kText},
    {1011, "button", "", 5, 33, 330, 167, kFrame},
    {-1, "static", "Выберите, если хотите работать с программой позднее", 22, 49, 292, 18, kText},
};

const ExpectedControl kFolderControls[] = {
    {1030, "button", "Далее >", 214, 206, 50, 14, BS_DEFPUSHBUTTON | kChild | WS_TABSTOP},
    {1029, "button", "Отмена", 269, 206, 50, 14, kButton},
    {1017, "static", "Настройка устанавливаемого программного обеспечения", 21, 16, 292, 18, kText},
    {1018, "button", "", 5, 33, 330, 167, kFrame},
    {1016, "static", "Папка для установки", 22, 49, 292, 18, kText},
    {1014, "button", "...", 297, 67, 21, 14, kButton},
    {1015, "edit", "", 21, 68, 269, 14, kEdit},
    {1019, "button", "Создать ярлык на рабочем столе", 25, 142, 129, 10, kCheck},
    {1020, "button", "Создать ярлык в панели быстрого запуска", 25, 165, 163, 10, kCheck},
    {3, "button", "< Назад", 158, 206, 50, 14, kButton},
    {1021, "static", "Рабочая папка", 22, 92, 292, 18, kText},
    {1022, "button", "...", 297, 110, 21, 14, kButton},
    {1023, "edit", "", 21, 111, 269, 14, kEdit},
};

const ExpectedControl kProgressControls[] = {
    {1028, "button", "Отмена", 269, 206, 50, 14, kButton},
    {1023, "static", "Состояние установки", 21, 16, 292, 18, kText},
    {1024, "static", "Установочные файлы:", 22, 49, 292, 10, kText},
    {1026, "button", "", 5, 33, 330, 167, kFrame},
    {1025, "static", ">", 21, 64, 299, 49, kText | SS_ENDELLIPSIS},
    {1021, "msctls_progress32", "", 11, 171, 318, 21, kBar},
    {1022, "button", "Запустить 'Дравенлин' после установки", 19, 121, 306, 10, kCheck},
    {1027, "msctls_progress32", "", 11, 151, 318, 14, kBar},
};

// No WS_SYSMENU (no close box) and no WS_VISIBLE (the opener shows the page).
const DWORD kPageStyle = WS_POPUP | WS_CAPTION | DS_CENTER | DS_NOIDLEMSG | DS_SETFONT;

const ExpectedDialog kDialogs[] = {
    {102, kPageStyle, 338, 230, "Microsoft Sans Serif", 8, 400, 204, kModeControls,
     sizeof kModeControls / sizeof kModeControls[0]},
    {106, kPageStyle | DS_FIXEDSYS, 338, 229, "MS Shell Dlg", 8, -1, -1, kFolderControls,
     sizeof kFolderControls / sizeof kFolderControls[0]},
    {107, kPageStyle | DS_FIXEDSYS, 338, 229, "MS Shell Dlg", 8, -1, -1, kProgressControls,
     sizeof kProgressControls / sizeof kProgressControls[0]},
};

TEST(DialogTemplates, HeaderStyleCaptionAndFont) {
  for (const ExpectedDialog& expected : kDialogs) {
    SCOPED_TRACE(testing::Message() << "dialog " << expected.id);
    DialogTemplate dialog;
    ASSERT_TRUE(LoadDialogTemplate(expected.id, &dialog));
    EXPECT_EQ(expected.style, dialog.style) << std::hex << "style " << dialog.style;
    EXPECT_EQ((DWORD)WS_EX_APPWINDOW, dialog.exStyle) << std::hex << "extended style " << dialog.exStyle;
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
    ASSERT_EQ(expected.count, dialog.controls.size());
    for (size_t i = 0; i < expected.count; ++i) {
      const ExpectedControl& want = expected.controls[i];
      const ControlTemplate& got = dialog.controls[i];
      SCOPED_TRACE(testing::Message() << "control " << i << " (id " << want.id << ")");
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

}  // namespace
