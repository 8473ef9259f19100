/*
 * Judges the last two digits before the last one: 111 gives many, 121 gives one.
 */
#include "shell/russian_plural.h"

const char* RussianPlural(unsigned long count, const char* one, const char* few, const char* many) {
  unsigned long lastTwo = count % 100;
  if (lastTwo >= 11 && lastTwo <= 14) return many;
  unsigned long last = count % 10;
  if (last == 1) return one;
  if (last >= 2 && last <= 4) return few;
  return many;
}
