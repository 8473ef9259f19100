#include "shell/captions.h"

const char kErrorCaption[] = "Ошибка";
