/*
 * Formats item replies for the terminal: a table for the list and one line for each other result.
 * The printers read the reply, not the user's options, so the output shows what the service
 * reports back. All but printItemWritten have the signature relay expects and are passed to it
 * directly.
 */
#include "game/items_output.h"

#include <ostream>

#include <fmt/format.h>

#include "game/list_page.h"

namespace gantrix {
void printItemsPage(std::ostream& out, const Json& data) {
  // Titles and keys pair up by position, so "minted" fills the MINTED column. Add or move a column
  // in both lists together.
  printPage(out, data, "items",
            {{"ITEMDEF", "NAME", "TYPE", "MINTED", "IN THE WILD"},
             {"itemdef_id", "name", "platform_type", "minted", "in_the_wild"}},
            "No item definitions", "gantrix items list");
}

void printItemWritten(std::ostream& out, std::string_view verb, const Json& data) {
  out << fmt::format("{} item definition {}: {} ({})\n", verb, memberText(data, "itemdef_id"),
                     memberText(data, "name"), memberText(data, "platform_type"));
}

void printItemIcon(std::ostream& out, const Json& data) {
  out << fmt::format("Uploaded the icon of item definition {}: {}\n",
                     memberText(data, "itemdef_id"), memberText(data, "icon_url"));
}

void printItemSchema(std::ostream& out, const Json& data) {
  out << fmt::format("Steam schema {}: pulled {}, pushed {}\n", memberText(data, "mode"),
                     memberText(data, "pulled"), memberText(data, "pushed"));
}

void printItemGift(std::ostream& out, const Json& data) {
  // The recipients member prints in whatever form the reply gives it, with no counting here.
  out << fmt::format("Gave {} of item definition {} to {} (request {})\n",
                     memberText(data, "quantity"), memberText(data, "itemdef_id"),
                     memberText(data, "recipients"), memberText(data, "request_id"));
}

void printItemSet(std::ostream& out, const Json& data) {
  out << fmt::format("Stored set {}: {}\n", memberText(data, "uid"), memberText(data, "name"));
}

}  // namespace gantrix
