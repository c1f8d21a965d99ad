// The tables below are those of the WHATWG MIME Sniffing standard, in its
// order: scriptable types (sniffed, since a user may well feed us an HTML or
// PDF file by mistake), then PostScript and byte-order marks, images, audio
// and video, archives, and last the text-or-binary decision. Text types carry
// their charset so a message tells text apart from a binary format.
#include "media/mime_sniff.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>

namespace gantrix {
namespace {

using namespace std::literals;

enum class Lead { Exact, SkipWhitespace };

struct Signature {
  std::string_view pattern;
  std::string_view type;
  Lead lead = Lead::Exact;
  // Letters match in either case (the standard's 0xDF mask bytes).
  bool caseless = false;
  // The pattern must be followed by a space or ">", so "<br" does not match "<bra".
  bool tagTerminated = false;
  // Bytes of the pattern that are 0x00 here match anything (a 0x00 mask).
  std::string_view wildcard = {};
};

constexpr std::string_view kHTML = "text/html; charset=utf-8";

Signature htmlTag(std::string_view tag) {
  return {tag, kHTML, Lead::SkipWhitespace, true, true};
}

const std::array kScriptable = {
    htmlTag("<!DOCTYPE HTML"),
    htmlTag("<HTML"),
    htmlTag("<HEAD"),
    htmlTag("<SCRIPT"),
    htmlTag("<IFRAME"),
    htmlTag("<H1"),
    htmlTag("<DIV"),
    htmlTag("<FONT"),
    htmlTag("<TABLE"),
    htmlTag("<A"),
    htmlTag("<STYLE"),
    htmlTag("<TITLE"),
    htmlTag("<B"),
    htmlTag("<BODY"),
    htmlTag("<BR"),
    htmlTag("<P"),
    Signature{"<!--", kHTML, Lead::SkipWhitespace, false, true},
    Signature{"<?xml", "text/xml; charset=utf-8", Lead::SkipWhitespace},
    Signature{"%PDF-", "application/pdf"},
};

// A wildcard mask keeps the first four bytes and the last ones: a RIFF or
// FORM container with any chunk size.
constexpr std::string_view kAnySize = "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv;

const std::array kMarked = {
    Signature{"%!PS-Adobe-", "application/postscript"},
    // The byte-order marks are four-byte patterns whose tail is a wildcard.
    Signature{"\xFE\xFF\x00\x00"sv, "text/plain; charset=utf-16be", Lead::Exact, false, false,
              "\xFF\xFF\x00\x00"sv},
    Signature{"\xFF\xFE\x00\x00"sv, "text/plain; charset=utf-16le", Lead::Exact, false, false,
              "\xFF\xFF\x00\x00"sv},
    Signature{"\xEF\xBB\xBF\x00"sv, "text/plain; charset=utf-8", Lead::Exact, false, false,
              "\xFF\xFF\xFF\x00"sv},
};

const std::array kImages = {
    Signature{"\x00\x00\x01\x00"sv, "image/x-icon"},
    Signature{"\x00\x00\x02\x00"sv, "image/x-icon"},
    Signature{"BM", "image/bmp"},
    Signature{"GIF87a", "image/gif"},
    Signature{"GIF89a", "image/gif"},
    Signature{"RIFF\0\0\0\0WEBPVP"sv, "image/webp", Lead::Exact, false, false, kAnySize},
    Signature{"\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, "image/jpeg"},
};

const std::array kAudioVideo = {
    Signature{"FORM\0\0\0\0AIFF"sv, "audio/aiff", Lead::Exact, false, false, kAnySize},
    Signature{"ID3", "audio/mpeg"},
    Signature{"OggS\0"sv, "application/ogg"},
    Signature{"MThd\x00\x00\x00\x06"sv, "audio/midi"},
    Signature{"RIFF\0\0\0\0AVI "sv, "video/avi", Lead::Exact, false, false, kAnySize},
    Signature{"RIFF\0\0\0\0WAVE"sv, "audio/wave", Lead::Exact, false, false, kAnySize},
};

const std::array kArchives = {
    Signature{"\x1F\x8B\x08"sv, "application/x-gzip"},
    Signature{"PK\x03\x04"sv, "application/zip"},
    Signature{"Rar!\x1A\x07\x00"sv, "application/x-rar-compressed"},
};

bool isWhitespace(uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D || byte == 0x20;
}

// Control bytes that text never holds (tab, line feed, form feed, carriage
// return and escape are allowed).
bool isBinaryData(uint8_t byte) {
  return byte <= 0x08 || byte == 0x0B || (byte >= 0x0E && byte <= 0x1A) ||
         (byte >= 0x1C && byte <= 0x1F);
}

bool bytesMatch(uint8_t input, uint8_t pattern, uint8_t mask, bool caseless) {
  bool letter = (pattern >= 'A' && pattern <= 'Z') || (pattern >= 'a' && pattern <= 'z');
  if (caseless && letter) mask &= 0xDF;
  return (input & mask) == (pattern & mask);
}

bool matches(std::string_view input, const Signature& signature) {
  const std::string_view pattern = signature.pattern;
  if (input.size() < pattern.size()) return false;
  size_t s = 0;
  if (signature.lead == Lead::SkipWhitespace)
    while (s < input.size() && isWhitespace(static_cast<uint8_t>(input[s]))) ++s;
  if (input.size() - s < pattern.size()) return false;
  for (size_t p = 0; p < pattern.size(); ++p, ++s) {
    uint8_t mask = signature.wildcard.empty() ? 0xFF : static_cast<uint8_t>(signature.wildcard[p]);
    if (!bytesMatch(static_cast<uint8_t>(input[s]), static_cast<uint8_t>(pattern[p]), mask,
                    signature.caseless))
      return false;
  }
  if (!signature.tagTerminated) return true;
  return s < input.size() && (input[s] == ' ' || input[s] == '>');
}

template <size_t N>
std::optional<std::string_view> firstMatch(std::string_view input,
                                           const std::array<Signature, N>& table) {
  for (const Signature& signature : table)
    if (matches(input, signature)) return signature.type;
  return std::nullopt;
}

uint32_t bigEndian32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// An ISO media file whose "ftyp" box names an "mp4" brand, major or compatible.
bool isMP4(std::string_view input) {
  if (input.size() < 12) return false;
  uint32_t boxSize = bigEndian32(input, 0);
  if (input.size() < boxSize || boxSize % 4 != 0) return false;
  if (input.substr(4, 4) != "ftyp") return false;
  if (input.substr(8, 3) == "mp4") return true;
  for (size_t at = 16; at < boxSize; at += 4)
    if (input.substr(at, 3) == "mp4") return true;
  return false;
}

// The width of an EBML variable-size integer, told by its first byte.
size_t vintWidth(uint8_t first) {
  size_t width = 1;
  for (uint8_t mask = 0x80; width < 8 && (first & mask) == 0; mask >>= 1) ++width;
  return width;
}

// An EBML document whose DocType element (0x42 0x82), within the first 38
// bytes, holds "webm", zero padding before it allowed.
bool isWebM(std::string_view input) {
  if (input.size() < 4 || input.substr(0, 4) != "\x1A\x45\xDF\xA3"sv) return false;
  for (size_t at = 4; at + 1 < input.size() && at < 38; ++at) {
    if (input.substr(at, 2) != "\x42\x82"sv) continue;
    size_t value = at + 2;
    if (value >= input.size()) return false;
    value += vintWidth(static_cast<uint8_t>(input[value]));
    if (value + 4 >= input.size()) return false;
    while (value < input.size() && input[value] == '\0') ++value;
    return input.substr(value, 4) == "webm";
  }
  return false;
}

std::optional<std::string_view> audioOrVideo(std::string_view input) {
  if (auto type = firstMatch(input, kAudioVideo)) return type;
  if (isMP4(input)) return "video/mp4";
  if (isWebM(input)) return "video/webm";
  return std::nullopt;
}

bool holdsBinaryData(std::string_view input) {
  for (char byte : input)
    if (isBinaryData(static_cast<uint8_t>(byte))) return true;
  return false;
}

}  // namespace

std::string sniffContentType(std::string_view header) {
  header = header.substr(0, kSniffLength);
  if (auto type = firstMatch(header, kScriptable)) return std::string(*type);
  if (auto type = firstMatch(header, kMarked)) return std::string(*type);
  if (auto type = firstMatch(header, kImages)) return std::string(*type);
  if (auto type = audioOrVideo(header)) return std::string(*type);
  if (auto type = firstMatch(header, kArchives)) return std::string(*type);
  if (!holdsBinaryData(header)) return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

bool acceptedImageType(std::string_view type) {
  static const std::set<std::string, std::less<>> accepted = {"image/png", "image/jpeg",
                                                              "image/gif", "image/webp"};
  return accepted.contains(type);
}

}  // namespace gantrix
