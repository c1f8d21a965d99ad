/*
 * Builds and walks the command tree. Parents own their children through unique pointers, while
 * each child holds a plain pointer back, so moving a command leaves its children's back pointers
 * stale until linkParents runs.
 */
#include "cli/command.h"

#include <algorithm>

namespace cli {

Command& Command::add(Command child) {
  links.children.push_back(std::make_unique<Command>(std::move(child)));
  Command& stored = *links.children.back();
  // The child's own children still point at the argument it was moved from.
  linkParents(stored);
  stored.links.parent = this;
  return stored;
}

std::string Command::name() const {
  // With no space in `use`, find gives npos and the whole text is the name.
  return use.substr(0, use.find(' '));
}

std::string Command::path() const {
  if (links.parent == nullptr) return name();
  return links.parent->path() + " " + name();
}

bool Command::available() const {
  // Tested first, so a hidden group also keeps its visible children from making its own parent
  // available.
  if (hidden) return false;
  return runnable() || hasAvailableChildren();
}

bool Command::hasAvailableChildren() const {
  return std::any_of(links.children.begin(), links.children.end(),
                     [](const std::unique_ptr<Command>& child) { return child->available(); });
}

void linkParents(Command& root) {
  for (const std::unique_ptr<Command>& child : root.links.children) {
    child->links.parent = &root;
    linkParents(*child);
  }
}

std::vector<const Command*> childrenByName(const Command& command) {
  std::vector<const Command*> sorted;
  for (const std::unique_ptr<Command>& child : command.children()) sorted.push_back(child.get());
  // Stable, so children of equal name keep their registration order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Command* a, const Command* b) { return a->name() < b->name(); });
  return sorted;
}

}  // namespace cli
