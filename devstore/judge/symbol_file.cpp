/*
 * Recognises a symbol file by its name's ending and by the blank-separated fields of its first
 * line.
 */
#include "judge/symbol_file.h"

#include <vector>

namespace devstore {
namespace {

constexpr size_t kModuleFields = 5;

bool isBlank(char c) {
  // The carriage return counts as blank, so a line from a CRLF file does not keep one on its last
  // field.
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isBlank(line[at])) ++at;
    size_t end = at;
    while (end < line.size() && !isBlank(line[end])) ++end;
    // The check matters for trailing blanks, which would otherwise add an empty field and help a
    // short line reach five.
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end;
  }
  return fields;
}

}  // namespace

bool hasSymExtension(std::string_view name) {
  if (name.size() < 4) return false;
  std::string_view tail = name.substr(name.size() - 4);
  // Setting bit 0x20 turns 'S' (0x53) into 's' (0x73) and leaves lower case as it is.
  return tail[0] == '.' && (tail[1] | 0x20) == 's' && (tail[2] | 0x20) == 'y' &&
         (tail[3] | 0x20) == 'm';
}

bool isModuleLine(std::string_view firstLine) {
  std::vector<std::string_view> fields = fieldsOf(firstLine);
  return fields.size() >= kModuleFields && fields[0] == "MODULE";
}

}  // namespace devstore
