/*
 * Pins the content type read from a body's leading bytes, and which type names count as an
 * accepted image. A table pairs sample bytes with the exact type text, a second test finds the
 * edge of the inspected window, and a third checks the accept list. Bytes that match no signature
 * still get an answer: text/plain when they look like text, application/octet-stream otherwise.
 */
#include <gtest/gtest.h>

#include <string>

#include "media/mime_sniff.h"
#include "unit/image_fixtures.h"

namespace gantrix {
namespace {

using namespace std::literals;

TEST(ImageSniffTest, NamesWhatAUserMightFeedIn) {
  // Samples holding a zero byte carry the s suffix, because a std::string made from a plain
  // literal stops at the first zero; the icon sample would then be empty and pass for text.
  const std::pair<std::string, std::string> cases[] = {
      {"", "text/plain; charset=utf-8"},
      {"a screenshot, honestly\r\n\tsee?\x1B", "text/plain; charset=utf-8"},
      {fixtures::png(1, 1), "image/png"},
      {fixtures::jpeg(1, 1), "image/jpeg"},
      {"GIF87a..."s, "image/gif"},
      {fixtures::gif(1, 1), "image/gif"},
      {fixtures::webpLossy(1, 1), "image/webp"},
      {fixtures::webpLossless(1, 1), "image/webp"},
      {fixtures::webpExtended(1, 1), "image/webp"},
      {fixtures::bmp(1, 1), "image/bmp"},
      {"\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"%PDF-1.7\n%\xE2\xE3\xCF\xD3", "application/pdf"},
      {"%!PS-Adobe-3.0", "application/postscript"},
      {" \n\t<!DOCTYPE html>", "text/html; charset=utf-8"},
      {"<HtMl>", "text/html; charset=utf-8"},
      {"<p class=x>", "text/html; charset=utf-8"},
      {"<!-- note -->", "text/html; charset=utf-8"},
      {"<bravo>", "text/plain; charset=utf-8"},  // "<br" not followed by a space or ">"
      {"<?xml version=\"1.0\"?><svg/>", "text/xml; charset=utf-8"},
      {"\xEF\xBB\xBFhello", "text/plain; charset=utf-8"},
      {"\xFE\xFF\x00h"s, "text/plain; charset=utf-16be"},
      {"\xFF\xFEh\x00"s, "text/plain; charset=utf-16le"},
      {"PK\x03\x04\x14\x00"s, "application/zip"},
      {"\x1F\x8B\x08\x00"s, "application/x-gzip"},
      {"Rar!\x1A\x07\x00"s, "application/x-rar-compressed"},
      {"RIFF\x24\x00\x00\x00WAVEfmt "s, "audio/wave"},
      {"RIFF\x24\x00\x00\x00WEBPXXXX"s, "application/octet-stream"},  // not VP8, VP8L or VP8X
      {"ID3\x04\x00"s, "audio/mpeg"},
      {"OggS\x00\x02"s, "application/ogg"},
      {"\x00\x00\x00\x18"
       "ftypisom\x00\x00\x02\x00"
       "isommp41"s,
       "video/mp4"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm\x42\x87"s, "video/webm"},
      {"\x00\x01\x02\x03"s, "application/octet-stream"},
      {"\x89PNG\r\n\x1A"s, "application/octet-stream"},  // a signature cut short
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(sniffContentType(bytes), want) << bytes;
}

TEST(ImageSniffTest, OnlyTheFirst512BytesCount) {
  std::string text(kSniffLength, 'a');
  EXPECT_EQ(sniffContentType(text + '\x00'), "text/plain; charset=utf-8");
  // A zero byte makes text binary only inside the window: appended just past kSniffLength it goes
  // unseen, at the last index within it the answer changes.
  text[kSniffLength - 1] = '\x00';
  EXPECT_EQ(sniffContentType(text), "application/octet-stream");
}

TEST(ImageSniffTest, AcceptsTheFourStoreTypesOnly) {
  for (const char* type : {"image/png", "image/jpeg", "image/gif", "image/webp"})
    EXPECT_TRUE(acceptedImageType(type)) << type;
  // The match is on the exact text, so image/PNG is refused, and image/bmp is refused although the
  // sniffer can name it.
  for (const char* type : {"image/bmp", "image/x-icon", "text/plain; charset=utf-8", "image/PNG"})
    EXPECT_FALSE(acceptedImageType(type)) << type;
}

}  // namespace
}  // namespace gantrix
