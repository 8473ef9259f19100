// The Russian forms after a count, for the counts where the rule turns:
// the teens take the many form whatever their last digit.
#include <gtest/gtest.h>

#include <string>

#include "shell/russian_plural.h"

namespace {

TEST(RussianPlural, ChoosesTheFormByTheLastDigitsOfTheCount) {
  const struct {
    unsigned long count;
    const char* form;
  } kCases[] = {
      {0, "символов"},   {1, "символ"},     {2, "символа"},    {4, "символа"},    {5, "символов"},
      {11, "символов"},  {12, "символов"},  {14, "символов"},  {21, "символ"},    {22, "символа"},
      {25, "символов"},  {100, "символов"}, {101, "символ"},   {111, "символов"}, {112, "символов"},
      {221, "символ"},   {222, "символа"},  {225, "символов"}, {1011, "символов"}, {4294967295ul, "символов"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(std::string(c.form), RussianPlural(c.count, "символ", "символа", "символов")) << c.count;
}

}  // namespace
