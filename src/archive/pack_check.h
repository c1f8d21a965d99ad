// What packing a list of files would refuse before reading a byte of them,
// found up front so that a run that sends something can refuse before its
// first request.
#pragma once

#include <string>
#include <vector>

namespace gantrix {

// Throws the plain error createZip would give first: two entry names that
// collide or lead out of the base, then per file in list order one that
// cannot be opened ("failed to open file {}: {}"), examined ("failed to get
// file info for {}: {}") or is no regular file ("failed to create zip header
// for {}: is a directory" or ": not a regular file"). Reads no contents.
void checkPackable(const std::vector<std::string>& files);

}  // namespace gantrix
