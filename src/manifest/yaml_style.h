// How a text is written in YAML so that every reader gets the same text back.
#pragma once

#include <string>
#include <string_view>

namespace gantrix {

enum class ScalarStyle { Plain, SingleQuoted, DoubleQuoted, Literal };

// The style for a text written as a value, decided in this order:
// - double quotes when some character needs an escape (control characters,
//   tabs, line and paragraph separators, the byte-order mark);
// - a literal block for several lines (double quotes when the text is nothing
//   but line breaks, which a block cannot hold);
// - double quotes when the text would read as something else than a text:
//   the empty text, null, booleans, numbers, the older y/n/yes/no/on/off,
//   << and =;
// - single quotes when the characters forbid a plain scalar: an indicator at
//   the start, ": " or " #" inside, spaces at either end, a final colon;
// - plain otherwise.
// The text must be valid UTF-8 (see utf8::valid).
ScalarStyle valueStyle(std::string_view text);

// As valueStyle, for a mapping key: a key stays on one line, so several lines
// are double-quoted instead of a literal block.
ScalarStyle keyStyle(std::string_view text);

// 'text' with single quotes doubled.
std::string singleQuoted(std::string_view text);

// "text" with YAML escapes for quotes, backslashes and every character that
// valueStyle says needs one.
std::string doubleQuoted(std::string_view text);

}  // namespace gantrix
