// Manual paging of the services' lists and how a page reads in a terminal:
// the cursor goes back in the query, the rows come out as aligned columns
// and the next page's cursor is shown ready to pass back.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "text/json.h"

namespace gantrix {

// A member as these commands show it: the generic value text ("<nil>" for a
// missing member), except that integers are written exactly, so an id
// reads as the service stored it, not rounded to a double.
std::string fieldText(const Json& value);
// The fieldText of data[key].
std::string memberText(const Json& data, std::string_view key);

// The path with "?cursor=" and the form-escaped cursor, or the path alone
// when the cursor is empty.
std::string pagePath(std::string_view path, std::string_view cursor);

// Rows of cells, every column but the last padded to its widest cell and
// two spaces apart, one line per row.
std::string alignedColumns(const std::vector<std::vector<std::string>>& rows);

// One page of a list reply: a header row and one row per element of
// data[listKey], each cell the fieldText of a member, then "Next page: <command> --cursor ..." when
// the reply has a non-empty `next`. An empty list prints `emptyText` instead of the table.
struct PageColumns {
  std::vector<std::string> titles;
  std::vector<std::string> keys;
};
void printPage(std::ostream& out, const Json& data, std::string_view listKey,
               const PageColumns& columns, std::string_view emptyText, std::string_view command);

}  // namespace gantrix
