// Shortest round-trip decimal forms of a double, the building blocks of both
// the JSON writer and the value text.
#pragma once

#include <string>

namespace gantrix::floattext {

// Plain decimal notation with the fewest digits that read back the same value.
std::string fixed(double value);

// d.ddde+XX notation with the fewest digits that read back the same value; the
// exponent has a sign and at least two digits.
std::string exponent(double value);

// The decimal exponent of the value's shortest exponent form (0 for zero).
int decimalExponent(double value);

}  // namespace gantrix::floattext
