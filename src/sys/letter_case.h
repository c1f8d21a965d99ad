// Letter case by the system's Unicode tables.
#pragma once

namespace gantrix {

// The lower-case form of the code point; the code point itself when it has
// none, or when the system has no Unicode tables to ask.
char32_t lowerLetter(char32_t code);

}  // namespace gantrix
