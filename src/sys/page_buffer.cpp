/*
 * Allocates page-aligned bytes and frees them with the same alignment, as aligned operator new[]
 * requires.
 */
#include "sys/page_buffer.h"

#include <new>

namespace gantrix {

PageBuffer::PageBuffer(size_t size)
    : bytes_(static_cast<char*>(::operator new[](size, std::align_val_t{kPageSize}))) {}

void PageBuffer::Release::operator()(char* bytes) const {
  ::operator delete[](bytes, std::align_val_t{kPageSize});
}

}  // namespace gantrix
