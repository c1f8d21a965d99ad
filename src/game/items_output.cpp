#include "game/items_output.h"

#include <ostream>

#include <fmt/format.h>

#include "game/list_page.h"

namespace gantrix {
namespace {

std::string text(const Json& data, std::string_view key) {
  return fieldText(member(data, key));
}

}  // namespace

void printItemsPage(std::ostream& out, const Json& data) {
  printPage(out, data, "items",
            {{"ITEMDEF", "NAME", "TYPE", "MINTED", "IN THE WILD"},
             {"itemdef_id", "name", "platform_type", "minted", "in_the_wild"}},
            "No item definitions", "gantrix items list");
}

void printItemWritten(std::ostream& out, std::string_view verb, const Json& data) {
  out << fmt::format("{} item definition {}: {} ({})\n", verb, text(data, "itemdef_id"),
                     text(data, "name"), text(data, "platform_type"));
}

void printItemIcon(std::ostream& out, const Json& data) {
  out << fmt::format("Uploaded the icon of item definition {}: {}\n", text(data, "itemdef_id"),
                     text(data, "icon_url"));
}

void printItemSchema(std::ostream& out, const Json& data) {
  out << fmt::format("Steam schema {}: pulled {}, pushed {}\n", text(data, "mode"),
                     text(data, "pulled"), text(data, "pushed"));
}

void printItemGift(std::ostream& out, const Json& data) {
  out << fmt::format("Gave {} of item definition {} to {} (request {})\n", text(data, "quantity"),
                     text(data, "itemdef_id"), text(data, "recipients"), text(data, "request_id"));
}

void printItemSet(std::ostream& out, const Json& data) {
  out << fmt::format("Stored set {}: {}\n", text(data, "uid"), text(data, "name"));
}

}  // namespace gantrix
