// Whether a character is shown as it is when quoted: letters, marks, numbers,
// punctuation, symbols and the ASCII space. Other spaces, controls, format
// characters and unassigned code points are escaped instead.
#pragma once

namespace gantrix {

bool isPrintable(char32_t value);

}  // namespace gantrix
