// The same check on every item of a long list, spread over the cores: the
// checks a run makes of each listed file before its first request (does it
// exist, can it be opened) are one system call after another, and for a
// build of 50,000 files they took longer than packing them.
#pragma once

#include <cstddef>
#include <functional>

namespace gantrix {

// Calls check(i) for every i below `count`, on up to `threads` threads (the
// caller's among them), and rethrows what the check of the lowest i that
// threw threw, as a loop in order would; the items after it may go
// unchecked. `check` must be safe to call from several threads at once.
void checkEach(size_t count, unsigned threads, const std::function<void(size_t)>& check);

}  // namespace gantrix
