// What the store takes as a Breakpad symbol file.
#pragma once

#include <string>
#include <string_view>

namespace devstore {

// True when the name ends in ".sym", in any letter case.
bool hasSymExtension(std::string_view name);

// True when the first line is a MODULE record: the word MODULE, then at least
// the os, arch, id and name fields, separated by white space.
bool isModuleLine(std::string_view firstLine);

}  // namespace devstore
