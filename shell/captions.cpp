/*
 * Defines the caption texts that the installer's message boxes share.
 */
#include "shell/captions.h"

const char kErrorCaption[] = "Ошибка";
const char kInstallerTitle[] = "Установка приложения Vantorel";
