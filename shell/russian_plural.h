// The form a Russian noun takes after a count: "1 символ", "2 символа",
// "5 символов", "11 символов", "21 символ". Every count in a text the user
// reads goes through it.
#pragma once

// one: after 1, 21, 101 ... (not 11, 111); few: after 2-4, 22-24 ... (not
// 12-14); many: every other count, 0 included. The caller gives the forms
// its sentence needs: after "не более" the noun is genitive throughout
// ("не более 221 символа", "не более 222 символов").
const char* RussianPlural(unsigned long count, const char* one, const char* few, const char* many);
