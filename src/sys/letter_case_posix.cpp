/*
 * Lower-cases through a C.UTF-8 locale of its own, so the process's locale does not matter.
 */
#include <locale.h>

#include <cwctype>

#include "sys/letter_case.h"

namespace gantrix {
namespace {

locale_t unicodeLocale() {
  // Created once, on the first call; a failure is kept too.
  static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

}  // namespace

char32_t lowerLetter(char32_t code) {
  locale_t locale = unicodeLocale();
  if (locale == static_cast<locale_t>(0)) return code;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
}

}  // namespace gantrix
