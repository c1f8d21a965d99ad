// Scalar resolution by the YAML 1.2 core rules, canonical texts, and the
// style the writer picks for a text.
#include <gtest/gtest.h>

#include "manifest/yaml_scalar.h"
#include "manifest/yaml_style.h"

namespace gantrix {
namespace {

// Tests the scalar rules for reading and writing YAML, table by table. resolvePlain gives an
// unquoted text its kind, canonicalScalar turns a kind and a text into the one form that is
// written, and valueStyle and keyStyle choose the quoting that keeps a string a string. The tables
// depend on each other: a text that resolves to a number, a boolean or null must be quoted when it
// is meant as text.
TEST(YamlScalarTest, ResolvesPlainScalarsByTheCoreRules) {
  // Case matters: null and the booleans are known in lower case, capitalised and in upper case,
  // but not mixed. The prefixes 0x and 0o must be in lower case, need at least one valid digit and
  // take no sign. A leading zero alone does not make a number octal, so 007 is a plain integer.
  const std::pair<const char*, YAMLKind> cases[] = {
      {"", YAMLKind::Null},          {"~", YAMLKind::Null},       {"null", YAMLKind::Null},
      {"Null", YAMLKind::Null},      {"NULL", YAMLKind::Null},    {"nULL", YAMLKind::String},
      {"true", YAMLKind::Bool},      {"True", YAMLKind::Bool},    {"FALSE", YAMLKind::Bool},
      {"tRUE", YAMLKind::String},    {"yes", YAMLKind::String},   {"off", YAMLKind::String},
      {"1", YAMLKind::Int},          {"-1", YAMLKind::Int},       {"+1", YAMLKind::Int},
      {"007", YAMLKind::Int},        {"0o17", YAMLKind::Int},     {"0o8", YAMLKind::String},
      {"0x1F", YAMLKind::Int},       {"0X1F", YAMLKind::String},  {"0x", YAMLKind::String},
      {"-0x1", YAMLKind::String},    {"1.0", YAMLKind::Float},    {"0.10", YAMLKind::Float},
      {".5", YAMLKind::Float},       {"1.", YAMLKind::Float},     {"1e3", YAMLKind::Float},
      {"-1.5E-3", YAMLKind::Float},  {".inf", YAMLKind::Float},   {"-.Inf", YAMLKind::Float},
      {"+.INF", YAMLKind::Float},    {".NaN", YAMLKind::Float},   {"-.nan", YAMLKind::String},
      {".iNF", YAMLKind::String},    {"0.0.1", YAMLKind::String}, {"1.2.0", YAMLKind::String},
      {"4.3-rc1", YAMLKind::String}, {"1_000", YAMLKind::String}, {"e5", YAMLKind::String},
      {".", YAMLKind::String},       {"1e", YAMLKind::String},    {"-", YAMLKind::String},
      {"1:20", YAMLKind::String},    {"0b101", YAMLKind::String}, {" 1", YAMLKind::String},
  };
  for (auto [text, kind] : cases) EXPECT_EQ(resolvePlain(text), kind) << "\"" << text << "\"";
}

TEST(YamlScalarTest, CanonicalTextsOfResolvedScalars) {
  // Floats take the shortest form, with an exponent from 1e+06 upwards and for very small values.
  // What is too large for a double becomes .inf, and what is too small becomes a zero that keeps
  // its sign. Integers stay exact from the lowest signed to the highest unsigned 64-bit value; one
  // beyond that is written as a float, so twenty nines give 1e+20. A string is passed through
  // unchanged.
  const std::tuple<YAMLKind, const char*, const char*> cases[] = {
      {YAMLKind::Float, "1.0", "1"},
      {YAMLKind::Float, "0.10", "0.1"},
      {YAMLKind::Float, "4.10", "4.1"},
      {YAMLKind::Float, "1e3", "1000"},
      {YAMLKind::Float, "1e6", "1e+06"},
      {YAMLKind::Float, "0.00001", "1e-05"},
      {YAMLKind::Float, "-2.50", "-2.5"},
      {YAMLKind::Float, "1e999", ".inf"},
      {YAMLKind::Float, "-.INF", "-.inf"},
      {YAMLKind::Float, ".NaN", ".nan"},
      // Written as "-0" it would read back as the integer 0.
      {YAMLKind::Float, "-0.0", "-0.0"},
      {YAMLKind::Float, "-0e5", "-0.0"},
      {YAMLKind::Float, "-1e-400", "-0.0"},
      {YAMLKind::Int, "0o17", "15"},
      {YAMLKind::Int, "0x1F", "31"},
      {YAMLKind::Int, "+5", "5"},
      {YAMLKind::Int, "-0", "0"},
      {YAMLKind::Int, "007", "7"},
      {YAMLKind::Int, "-9223372036854775808", "-9223372036854775808"},
      {YAMLKind::Int, "18446744073709551615", "18446744073709551615"},
      {YAMLKind::Int, "99999999999999999999", "1e+20"},
      {YAMLKind::Bool, "True", "true"},
      {YAMLKind::Bool, "FALSE", "false"},
      {YAMLKind::Null, "~", "null"},
      {YAMLKind::String, "0.10", "0.10"},
  };
  for (auto [kind, text, want] : cases) EXPECT_EQ(canonicalScalar(kind, text), want) << text;
}

TEST(YamlStyleTest, PicksTheStyleThatReadsBackAsTheSameText) {
  using S = ScalarStyle;
  // Double quotes serve texts that would read back as another kind and characters that need an
  // escape. The words yes, Off, y and N are among them although resolvePlain calls "yes" and "off"
  // strings, since YAML 1.1 readers take such words as booleans. Single quotes serve texts whose
  // punctuation or outer spaces would be misread: "-x" can stay plain, but "- x" would start a
  // list item. A literal block needs a line break and some other text, so "\n" alone is
  // double-quoted.
  const std::pair<const char*, ScalarStyle> cases[] = {
      {"plain text", S::Plain},
      {"0.0.1", S::Plain},
      {"-x", S::Plain},
      {"a:b", S::Plain},
      {"a#b", S::Plain},
      {"it's", S::Plain},
      {"back\\slash", S::Plain},
      {"C:\\Games\\x.exe", S::Plain},
      {"ünïcödé ✓", S::Plain},
      {"", S::DoubleQuoted},
      {"yes", S::DoubleQuoted},
      {"Off", S::DoubleQuoted},
      {"y", S::DoubleQuoted},
      {"N", S::DoubleQuoted},
      {"1.0", S::DoubleQuoted},
      {"4.3", S::DoubleQuoted},
      {"0x1F", S::DoubleQuoted},
      {"null", S::DoubleQuoted},
      {"~", S::DoubleQuoted},
      {"true", S::DoubleQuoted},
      {".inf", S::DoubleQuoted},
      {"tab\there", S::DoubleQuoted},
      {"cr\r", S::DoubleQuoted},
      {"bell\a", S::DoubleQuoted},
      {"\xC2\x85", S::DoubleQuoted},
      {"\xE2\x80\xA8", S::DoubleQuoted},
      {"\n", S::DoubleQuoted},
      {"\n\n", S::DoubleQuoted},
      {"two\nlines", S::Literal},
      {"end\n", S::Literal},
      {" lead\nx", S::Literal},
      {"- x", S::SingleQuoted},
      {"-", S::SingleQuoted},
      {"a: b", S::SingleQuoted},
      {"a #b", S::SingleQuoted},
      {"#", S::SingleQuoted},
      {" lead", S::SingleQuoted},
      {"trail ", S::SingleQuoted},
      {"key:", S::SingleQuoted},
      {"'q'", S::SingleQuoted},
      {"\"q\"", S::SingleQuoted},
      {"@x", S::SingleQuoted},
      {"<<", S::DoubleQuoted},
      {"=", S::DoubleQuoted},
      {"%x", S::SingleQuoted},
      {"*x", S::SingleQuoted},
      {"&x", S::SingleQuoted},
      {"!x", S::SingleQuoted},
      {"|x", S::SingleQuoted},
      {">x", S::SingleQuoted},
      {"[x", S::SingleQuoted},
      {"{x", S::SingleQuoted},
      {"?x", S::SingleQuoted},
      {":x", S::SingleQuoted},
      {"`x", S::SingleQuoted},
      {"---x", S::SingleQuoted},
      {"...", S::SingleQuoted},
      {",x", S::SingleQuoted},
  };
  // The casts let a failed comparison print the two styles as numbers.
  for (auto [text, style] : cases)
    EXPECT_EQ(static_cast<int>(valueStyle(text)), static_cast<int>(style)) << "\"" << text << "\"";
  // The same text is a literal block as a value, but a block cannot stand as a simple key, so the
  // line break has to be escaped.
  EXPECT_EQ(keyStyle("two\nlines"), ScalarStyle::DoubleQuoted);
}

TEST(YamlStyleTest, QuotesAndEscapes) {
  // Single quotes know no backslash escapes; a quote inside is written twice.
  EXPECT_EQ(singleQuoted("it's"), "'it''s'");
  EXPECT_EQ(doubleQuoted("say \"hi\"\\"), "\"say \\\"hi\\\"\\\\\"");
  // Tab, line feed and carriage return have short escapes, while other control characters such as
  // 0x01 and 0x7F get two hex digits.
  EXPECT_EQ(doubleQuoted("t\tn\nr\r\x01\x7F"), "\"t\\tn\\nr\\r\\x01\\x7F\"");
  // Non-ASCII characters stay as they are; those that need an escape get \u.
  EXPECT_EQ(doubleQuoted("é\xC2\x85\xE2\x80\xA8"), "\"é\\u0085\\u2028\"");
}

}  // namespace
}  // namespace gantrix
