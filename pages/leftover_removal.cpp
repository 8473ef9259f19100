// Remove when the installation's Uninstall.exe is gone: nothing but this
// installer can then take away what the installation left, or it would be
// offered for Repair and Remove for ever. It removes by the installation's
// record, by the same rules as the uninstaller (integration/removal.h):
// the log's files, the work data, the shortcuts when they are ours, our
// file-type values with another program's put back, the entry.
#include <windows.h>

#include <cstdio>
#include <string>

#include "integration/recorded_installation.h"
#include "integration/removal.h"
#include "pages/pages.h"
#include "shell/platform_text.h"

namespace {

const char kFilesGoneQuestion[] =
    "Файлы установленной программы не найдены:\n%s\n\nУдалить то, что осталось от установки "
    "(запись в списке программ, ярлыки и типы файлов)?";
const char kUninstallerGoneQuestion[] =
    "Программа удаления Vantorel не найдена в папке:\n%s\n\nУдалить Vantorel по записи об установке (файлы, "
    "которые записала установка, её рабочие данные, ярлыки, типы файлов и запись в списке программ)?";
const size_t kListedAtMost = 15;

}  // namespace

void RemoveWithoutUninstaller(HWND page, const char* installDir, const char* caption) {
  RecordedInstallation installation;
  ReadRecordedInstallation(installDir, &installation);
  char question[MAX_PATH + 400];
  std::snprintf(question, sizeof question,
                HoldsInstallationFiles(installation) ? kUninstallerGoneQuestion : kFilesGoneQuestion, installDir);
  if (MessageBox1251(page, question, caption, MB_YESNO) != IDYES) return;

  RemovalPlan plan =
      PlanRemoval(std::vector<RootedPath>(), installation.hasLog ? &installation.log : NULL, !installation.workDir.empty());
  RemovalReport report;
  RemoveInstallation(installation, plan, "", &report);
  RemoveInstallationFolders(installation, plan, &report);

  std::string text;
  if (!report.failures.empty())
    text = "Vantorel удалён не полностью. Не удалось удалить:" + ListedLines(report.failures, kListedAtMost);
  if (!report.links.empty())
    text += std::string(text.empty() ? "" : "\r\n\r\n") +
            "Не пройдены ссылки на другие папки (точки повторной обработки), которые создал не установщик; то, что "
            "за ними, не удалено:" +
            ListedLines(report.links, kListedAtMost);
  // With the installation's files gone there is no work folder to speak of.
  std::string notes = HoldsInstallationFiles(installation) ? WorkFolderNotes(installation, kListedAtMost) : "";
  if (!notes.empty()) text += std::string(text.empty() ? "" : "\r\n\r\n") + notes;
  if (!text.empty()) MessageBox1251(page, text.c_str(), kErrorCaption, MB_OK);
}
