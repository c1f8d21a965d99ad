// What the `items` commands show without --json: the key fields of what the
// service stored, each as fieldText shows it (a missing member as "<nil>").
#pragma once

#include <iosfwd>
#include <string_view>

#include "text/json.h"

namespace gantrix {

void printItemsPage(std::ostream& out, const Json& data);
// `verb` is "Created" or "Updated".
void printItemWritten(std::ostream& out, std::string_view verb, const Json& data);
void printItemIcon(std::ostream& out, const Json& data);
void printItemSchema(std::ostream& out, const Json& data);
void printItemGift(std::ostream& out, const Json& data);
void printItemSet(std::ostream& out, const Json& data);

}  // namespace gantrix
