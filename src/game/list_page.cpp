/*
 * Builds page requests and lays out list replies as text. printPage turns each element into a row
 * of cells, puts the titles on top as an ordinary row, and lets alignedColumns measure and pad
 * them all together.
 */
#include "game/list_page.h"

#include <algorithm>
#include <ostream>

#include "text/form.h"
#include "text/utf8.h"
#include "text/value_text.h"

namespace gantrix {
namespace {

std::vector<size_t> columnWidths(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    // Rows may differ in length; the widths grow to the longest one, and the new columns start at
    // zero.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    // Width is counted with utf8::count and not in bytes, so accented names do not push the
    // columns apart.
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], utf8::count(row[i]));
  }
  return widths;
}

std::vector<std::string> rowOf(const Json& element, const std::vector<std::string>& keys) {
  std::vector<std::string> row;
  for (const std::string& key : keys) row.push_back(memberText(element, key));
  return row;
}

}  // namespace

std::string fieldText(const Json& value) {
  // For example, 9007199254740993 keeps its last digit here, where a double would turn it into
  // 9007199254740992.
  return value.is_number_integer() ? value.dump() : valueText(value);
}

std::string memberText(const Json& data, std::string_view key) {
  return fieldText(member(data, key));
}

std::string pagePath(std::string_view path, std::string_view cursor) {
  std::string result(path);
  if (!cursor.empty()) result += "?cursor=" + formEscape(cursor);
  return result;
}

std::string alignedColumns(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths = columnWidths(rows);
  std::string text;
  for (const auto& row : rows) {
    // The last cell gets no padding, so lines have no trailing spaces. Rows {ID, NAME} and {100,
    // Axe} have a first width of 3 and give "ID   NAME" and "100  Axe".
    for (size_t i = 0; i < row.size(); ++i)
      text += i + 1 < row.size() ? padRight(row[i], widths[i]) + "  " : row[i];
    text += '\n';
  }
  return text;
}

void printPage(std::ostream& out, const Json& data, std::string_view listKey,
               const PageColumns& columns, std::string_view emptyText, std::string_view command) {
  const Json& list = member(data, listKey);
  if (!list.is_array() || list.empty()) {
    out << emptyText << '\n';
  } else {
    std::vector<std::vector<std::string>> rows{columns.titles};
    for (const Json& element : list) rows.push_back(rowOf(element, columns.keys));
    out << alignedColumns(rows);
  }
  // Checked apart from the list, so even an empty page shows its next cursor when the reply has
  // one.
  const Json& next = member(data, "next");
  if (next.is_string() && !next.get<std::string>().empty())
    out << "Next page: " << command << " --cursor " << quoted(next.get<std::string>()) << '\n';
}

}  // namespace gantrix
