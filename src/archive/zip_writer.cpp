/*
 * Gathers archive bytes in a buffer, hashes each chunk just before it goes to the file, and lays
 * out ZIP entries through that output. For an entry, beginEntry comes before writeEntryData;
 * finish comes last, because the central directory starts at the offset reached by then.
 */
#include "archive/zip_writer.h"

#include <algorithm>
#include <utility>

namespace gantrix {

ArchiveOutput::ArchiveOutput(FileHandle& file, size_t bufferSize)
    : file_(file), buffer_(bufferSize) {}

ArchiveOutput::ArchiveOutput(FileHandle& file, Sha256 running, uint64_t offset, size_t bufferSize)
    : file_(file), buffer_(bufferSize), offset_(offset), sha_(std::move(running)) {}

void ArchiveOutput::write(const char* data, size_t size) {
  offset_ += size;
  // Flushing first keeps the bytes in order, also for a large block that bypasses the buffer. With
  // 1,048,576 bytes of buffer and 1,000,000 used, a 100,000-byte write flushes, then is buffered.
  if (used_ + size > buffer_.size()) flush();
  if (size >= buffer_.size()) {
    sha_.update(data, size);
    file_.writeAll(data, size);
    return;
  }
  std::copy_n(data, size, buffer_.data() + used_);
  used_ += size;
}

void ArchiveOutput::flush() {
  if (used_ == 0) return;
  sha_.update(buffer_.data(), used_);
  file_.writeAll(buffer_.data(), used_);
  used_ = 0;
}

std::string ArchiveOutput::finish() {
  flush();
  return sha_.hexDigest();
}

ZipWriter::ZipWriter(ArchiveOutput& out, EntryCompressor& compressor)
    : out_(out), compressor_(compressor) {}

void ZipWriter::beginEntry(const EntryHeader& header) {
  out_.write(framer_.localHeader(header, out_.offset()));
}

void ZipWriter::writeEntryData(const ByteSource& data) {
  CompressedEntry entry = compressor_.compress(data, out_);
  out_.write(framer_.dataDescriptor(entry));
}

void ZipWriter::finish() {
  framer_.centralDirectory(out_.offset(), [this](std::string_view bytes) { out_.write(bytes); });
}

}  // namespace gantrix
