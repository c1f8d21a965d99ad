/*
 * Encodes the code point as UTF-16, has the system lower-case it and decodes the answer.
 */
#include <windows.h>

#include "sys/letter_case.h"

namespace gantrix {

// The invariant locale's mapping: the same for every user's language settings.
char32_t lowerLetter(char32_t code) {
  wchar_t units[2];
  int count = 1;
  if (code >= 0x10000) {
    // U+10400 becomes D801 DC00; its lower case, D801 DC28, is decoded below to U+10428.
    units[0] = static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(code);
  }
  wchar_t lower[2];
  int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, count, lower, 2,
                             nullptr, nullptr, 0);
  if (length == 1) return lower[0];
  if (length == 2 && lower[0] >= 0xD800 && lower[0] < 0xDC00 && lower[1] >= 0xDC00)
    return 0x10000 + ((char32_t{lower[0]} - 0xD800) << 10) + (char32_t{lower[1]} - 0xDC00);
  // Reached when the mapping failed with length 0 or gave no surrogate pair.
  return code;
}

}  // namespace gantrix
