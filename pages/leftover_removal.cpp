// Remove when the installation's Uninstall.exe is gone: nothing but this
// installer can then take away what the installation left, or it would be
// offered for Repair and Remove for ever. It removes by the installation's
// record, by the same rules and in the same order as the uninstaller
// (integration/removal.h): the log's files, the work data, the shortcuts
// when they are ours, our file-type values with another program's put back,
// the entry last; recorded as a Remove in the run journal, so that one
// ended by force is finished by the next, also after it had deleted
// workpath (the work folder is the one the run recorded) or the log.
#include <windows.h>

#include <cstdio>
#include <string>

#include "integration/installation_record.h"
#include "integration/recorded_installation.h"
#include "integration/removal.h"
#include "pages/pages.h"
#include "payload/run_journal.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

const char kFilesGoneQuestion[] =
    "Файлы установленной программы не найдены:\n%s\n\nУдалить то, что осталось от установки "
    "(запись в списке программ, ярлыки и типы файлов)?";
const char kUninstallerGoneQuestion[] =
    "Программа удаления Vantorel не найдена в папке:\n%s\n\nУдалить Vantorel по записи об установке (файлы, "
    "которые записала установка, её рабочие данные, ярлыки, типы файлов и запись в списке программ)?";
// Without a log that can be read nothing says which of the folder's files
// are the installation's: they stay, with the work data, and the user is
// told so before and after.
const char kNoLogQuestion[] =
    "Программа удаления Vantorel не найдена в папке:\n%s\n\n%s, поэтому файлы программы и рабочие данные "
    "останутся. Удалить запись в списке программ, ярлыки и типы файлов?";
const char kLogMissing[] = "Журнала установки в ней нет";
const char kLogDamaged[] = "Журнал установки в ней не удалось прочитать";
const char kFilesStayText[] =
    "Запись в списке программ, ярлыки и типы файлов удалены. Файлы программы остались в папке (удалите их вручную):";
const char kWorkDataStayText[] = "Рабочие данные остались в папке:";
const char kBusyText[] = "Сейчас Vantorel изменяет другая программа. Дождитесь окончания её работы. Ничего не удалено.";
const char kNotRecordedText[] =
    "Не удалось записать журнал удаления в папку программы или в реестр. Ничего не удалено.";
const size_t kListedAtMost = 15;

// The work folder of a Remove of installDir that was ended by force, as its
// run recorded it (empty when there is none, or it did not know it).
std::string ResumedWorkFolder(const char* installDir) {
  UnfinishedRun run;
  FindUnfinishedRun(g_is64BitOs, &run);
  if (!run.found || run.kind != kRunRemove ||
      !SameRecordFolder(LongFolderForm(run.installDir).c_str(), LongFolderForm(installDir).c_str()))
    return std::string();
  return run.workDir;
}

// Something that may be the installation's lies below folder: a file
// anywhere (the journal of the Remove being finished aside), a link, a name
// 1251 cannot hold. Folders left empty are not: a Remove ended by force
// takes them last.
bool AnythingBeneath(const std::string& folder, bool top) {
  FindData1251 found;
  HANDLE search = FindFirstFile1251((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool anything = false;
  do {
    std::string name = found.name;
    if (!found.nameIs1251 || (found.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      anything = true;
    else if (name == "." || name == "..")
      continue;
    else if (found.attributes & FILE_ATTRIBUTE_DIRECTORY)
      anything = AnythingBeneath(folder + "\\" + name, false);
    else
      anything = !(top && SameRecordText(name.c_str(), kJournalFileName));
  } while (!anything && FindNextFile1251(search, &found));
  FindClose(search);
  return anything;
}

}  // namespace

void RemoveWithoutUninstaller(HWND page, const char* installDir, const char* caption) {
  RecordedInstallation installation;
  ReadRecordedInstallation(installDir, &installation, ResumedWorkFolder(installDir).c_str());
  // Files in the folder are never said to be gone, whether or not a
  // record shows them to be ours.
  bool filesThere = HoldsInstallationFiles(installation) || AnythingBeneath(installation.installDir, true);
  char question[MAX_PATH + 400];
  if (!filesThere)
    std::snprintf(question, sizeof question, kFilesGoneQuestion, installDir);
  else if (installation.hasLog)
    std::snprintf(question, sizeof question, kUninstallerGoneQuestion, installDir);
  else
    std::snprintf(question, sizeof question, kNoLogQuestion, installDir,
                  installation.logDamaged ? kLogDamaged : kLogMissing);
  if (MessageBox1251(page, question, caption, MB_YESNO) != IDYES) return;

  if (!TakeRunLock()) {
    MessageBox1251(page, kBusyText, kErrorCaption, MB_OK);
    return;
  }
  // With the install folder gone there is no file to record a Remove in,
  // and nothing in the folders to change: an end by force leaves the entry,
  // and Remove is offered again.
  bool folderGone = GetFileAttributes1251(installation.installDir.c_str()) == INVALID_FILE_ATTRIBUTES;
  if (!folderGone &&
      !BeginRun(kRunRemove, installation.installDir.c_str(), installation.workDir.c_str(), g_is64BitOs)) {
    ReleaseRunLock();
    MessageBox1251(page, kNotRecordedText, kErrorCaption, MB_OK);
    return;
  }
  RemovalPlan plan =
      PlanRemoval(std::vector<RootedPath>(), installation.hasLog ? &installation.log : NULL, !installation.workDir.empty());
  RemovalReport report;
  RemoveInstallation(installation, plan, "", &report);
  FinishRemoval(installation, plan, g_is64BitOs, &report);
  ReleaseRunLock();

  std::string text;
  if (!report.failures.empty())
    text = "Vantorel удалён не полностью. Не удалось удалить:" + ListedLines(report.failures, kListedAtMost);
  if (!report.links.empty())
    text += std::string(text.empty() ? "" : "\r\n\r\n") +
            "Не пройдены ссылки на другие папки (точки повторной обработки), которые создал не установщик; то, что "
            "за ними, не удалено:" +
            ListedLines(report.links, kListedAtMost);
  // With the installation's files gone there is no work folder to speak of.
  std::string notes = filesThere && installation.hasLog ? WorkFolderNotes(installation, kListedAtMost) : "";
  if (!notes.empty()) text += std::string(text.empty() ? "" : "\r\n\r\n") + notes;
  if (!text.empty()) MessageBox1251(page, text.c_str(), kErrorCaption, MB_OK);
  if (filesThere && !installation.hasLog && report.failures.empty()) {
    std::string stay = std::string(kFilesStayText) + "\r\n" + installation.installDir;
    if (!installation.workDir.empty() && !SameRecordFolder(installation.workDir.c_str(), installation.installDir.c_str()))
      stay += std::string("\r\n") + kWorkDataStayText + "\r\n" + installation.workDir;
    MessageBox1251(page, stay.c_str(), caption, MB_OK);
  }
}
