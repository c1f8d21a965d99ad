/*
 * Reads multipart bodies straight from their source, without a server, and checks them byte for
 * byte. A body is built from fields and files, drained by readAll in small pieces, and then either
 * compared with a hand-written text or taken apart by parseStrictly. The fixture gives each test
 * its own directory for the files. Other tests change a file after its body was built, or count
 * the open descriptors of the process, to pin down when files are opened, measured and closed.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/error.h"
#include "net/multipart.h"

namespace gantrix::net {
namespace {

namespace fs = std::filesystem;

// Headers are kept in the order sent, without their line breaks; content holds the bytes between
// the empty line and the next delimiter.
struct ParsedPart {
  std::vector<std::string> headers;
  std::string content;
};

// A strict reader of the framing: every byte must be where the multipart
// syntax puts it, and the body must end exactly after the closing boundary.
std::vector<ParsedPart> parseStrictly(const std::string& body, const std::string& boundary) {
  // The leading line break is part of the delimiter. Were it left out, every content would come
  // back two bytes too long.
  const std::string delimiter = "\r\n--" + boundary;
  std::vector<ParsedPart> parts;
  // A body without parts is the closing delimiter alone, including its leading line break, so it
  // has to be recognised before the opening is checked.
  if (body == delimiter + "--\r\n") return parts;
  const std::string opening = "--" + boundary + "\r\n";
  if (body.compare(0, opening.size(), opening) != 0) throw std::runtime_error("bad opening");
  size_t pos = opening.size();
  for (;;) {
    ParsedPart part;
    for (;;) {
      size_t eol = body.find("\r\n", pos);
      if (eol == std::string::npos) throw std::runtime_error("unterminated header");
      // A line break right at pos is an empty line, which ends the headers; the step of two after
      // the loop moves past it.
      if (eol == pos) break;
      part.headers.push_back(body.substr(pos, eol - pos));
      pos = eol + 2;
    }
    pos += 2;
    // The content ends at the first delimiter found, so a boundary that also occurred in the data
    // would cut the part short.
    size_t end = body.find(delimiter, pos);
    if (end == std::string::npos) throw std::runtime_error("missing delimiter");
    part.content = body.substr(pos, end - pos);
    parts.push_back(std::move(part));
    pos = end + delimiter.size();
    if (body.compare(pos, 2, "\r\n") == 0) {
      pos += 2;
      continue;
    }
    // Comparing everything that is left, and not just the next four bytes, also catches data after
    // the closing boundary.
    if (body.substr(pos) != "--\r\n") throw std::runtime_error("bad closing");
    return parts;
  }
}

// The default of 7 bytes is shorter than any boundary line, so reads keep stopping in the middle
// of the framing and have to resume there. A read of 0 bytes means the end, so chunk must be at
// least 1.
std::string readAll(BodySource& body, size_t chunk = 7) {
  std::string out;
  std::vector<char> buffer(chunk);
  while (size_t n = body.read(buffer.data(), buffer.size())) out.append(buffer.data(), n);
  return out;
}

// The count includes the descriptor opened to list the directory itself. That one is there in
// every call, so compare two results and don't rely on a single number.
int openDescriptors() {
  int count = 0;
  for ([[maybe_unused]] auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class MultipartTest : public testing::Test {
 protected:
  void SetUp() override {
    // This has to be a writable array, because mkdtemp puts the chosen name in place of the X
    // characters.
    char pattern[] = "/tmp/multipart-test-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& content) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    // The stream is a temporary and closes at the end of this statement, so the whole content is
    // in the file before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path dir_;
};

std::string patterned(size_t size) {
  std::string data(size, '\0');
  // The second term keeps the data from repeating every 256 bytes: byte 0 is 0, but byte 256 is
  // (1792 + 1) & 0xff = 1. A block read from the wrong offset therefore shows up.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return data;
}

TEST_F(MultipartTest, FieldsThenFileWithExactFramingAndLength) {
  std::string content = patterned(10000);
  std::string path = write("build/game.zip", content);
  MultipartBody body =
      multipartBody({{"build_id", "abc"}, {"na\"me\\", "v2"}}, {{.field = "file", .path = path}});
  std::string bytes = readAll(body);
  const std::string& b = body.boundary();

  std::string expected =
      "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"build_id\"\r\n\r\nabc\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"na\\\"me\\\\\"\r\n\r\nv2\r\n--" + b +
      "\r\nContent-Disposition: form-data; name=\"file\"; "
      "filename=\"game.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
      content + "\r\n--" + b + "--\r\n";
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(body.size(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=" + b);

  auto parts = parseStrictly(bytes, b);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[2].content, content);
}

TEST_F(MultipartTest, BoundaryIsFreshSixtyHexDigits) {
  std::regex hex60("[0-9a-f]{60}");
  std::string first = multipartBody({}, {}).boundary();
  std::string second = multipartBody({}, {}).boundary();
  EXPECT_TRUE(std::regex_match(first, hex60)) << first;
  EXPECT_TRUE(std::regex_match(second, hex60)) << second;
  EXPECT_NE(first, second);
}

TEST_F(MultipartTest, EdgeBodies) {
  std::string path = write("x.bin", "data");
  {
    MultipartBody body = multipartBody({}, {});
    // With nothing to send there is still a body: the closing boundary, preceded by a line break.
    EXPECT_EQ(readAll(body), "\r\n--" + body.boundary() + "--\r\n");
  }
  {
    MultipartBody body = multipartBody({{"a", "1"}}, {});
    auto parts = parseStrictly(readAll(body), body.boundary());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "1");
  }
  {
    MultipartBody body =
        multipartBody({}, {{.field = "file", .path = path, .name = "we\"ird\\.sym"}});
    std::string bytes = readAll(body);
    EXPECT_EQ(bytes.rfind("--" + body.boundary() + "\r\nContent-Disposition", 0), 0u);
    auto parts = parseStrictly(bytes, body.boundary());
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].headers,
              (std::vector<std::string>{
                  "Content-Disposition: form-data; name=\"file\"; filename=\"we\\\"ird\\\\.sym\"",
                  "Content-Type: application/octet-stream"}));
    EXPECT_EQ(parts[0].content, "data");
  }
}

TEST_F(MultipartTest, RangesCarryExactlyTheirBytes) {
  std::string content = patterned(40 * 1024);
  std::string path = write("big.zip", content);
  // Both parts read the same file, each from its own offset. A length of -1 means up to the end,
  // here 40960 - 32768 = 8192 bytes.
  MultipartBody body = multipartBody(
      {}, {{.field = "file", .path = path, .offset = 16384, .length = 16384},
           {.field = "file", .path = path, .name = "tail", .offset = 32768, .length = -1}});
  auto parts = parseStrictly(readAll(body, 4096), body.boundary());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].content, content.substr(16384, 16384));
  EXPECT_EQ(parts[1].content, content.substr(32768));
}

TEST_F(MultipartTest, RewindSendsTheSameBytesAgain) {
  std::string path = write("a.sym", patterned(5000));
  MultipartBody body = multipartBody({{"k", "v"}}, {{.field = "file", .path = path}});
  std::string first = readAll(body, 333);
  body.rewind();
  // A different read size the second time shows that the bytes don't depend on how they are asked
  // for.
  EXPECT_EQ(readAll(body, 1000), first);
}

TEST_F(MultipartTest, MissingSecondFileClosesTheFirst) {
  std::string present = write("one.bin", "1");
  std::string missing = (dir_ / "two.bin").string();
  // Taken after both paths are prepared, so the difference at the end can come from the failed
  // call alone: the first file is open when the second is found missing.
  int before = openDescriptors();
  try {
    multipartBody({}, {{.field = "file", .path = present}, {.field = "file", .path = missing}});
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_TRUE(error.isUsage());
    EXPECT_EQ(error.text(), "cannot open " + missing + ": No such file or directory");
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(MultipartTest, FileThatShrankFailsTheBody) {
  std::string path = write("shrinks.bin", patterned(8192));
  MultipartBody body = multipartBody({}, {{.field = "file", .path = path}});
  // The body already counts on 8192 bytes, and the file now ends after 100. Ending quietly there
  // would leave the announced length unmet.
  fs::resize_file(path, 100);
  try {
    readAll(body, 1024);
    FAIL() << "a short body was read as whole";
  } catch (const Error& error) {
    EXPECT_NE(error.text().find("shorter"), std::string::npos) << error.text();
  }
}

TEST_F(MultipartTest, FileThatGrewIsSentUpToItsLength) {
  std::string path = write("grows.bin", "12345");
  MultipartBody body = multipartBody({}, {{.field = "file", .path = path}});
  // The length was fixed at 5 when the body was built, so the three bytes added here must not be
  // sent.
  std::ofstream(path, std::ios::app) << "678";
  auto parts = parseStrictly(readAll(body), body.boundary());
  EXPECT_EQ(parts.at(0).content, "12345");
}

TEST_F(MultipartTest, CleanupClosesFiles) {
  std::string path = write("c.bin", "x");
  int before = openDescriptors();
  MultipartBody body = multipartBody({}, {{.field = "file", .path = path}});
  EXPECT_EQ(openDescriptors(), before + 1);
  // The body is still alive at the next count, so it is this call and not the destructor that
  // closes the file.
  body.cleanup();
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace gantrix::net
