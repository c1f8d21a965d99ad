// What our writer writes, our reader reads back as the same document: a
// second write of the reread value gives the same text as the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "manifest/yaml_error.h"
#include "manifest/yaml_reader.h"
#include "manifest/yaml_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gantrix::YAMLValue value;
  std::string written;
  std::vector<int> lines;
  try {
    value = gantrix::readYAML(std::string_view(reinterpret_cast<const char*>(data), size));
    // Bytes that are not UTF-8 and overlong keys are refused by the writer.
    written = gantrix::writeYAML(value, &lines);
  } catch (const gantrix::Error&) {
    return 0;
  }
  std::string again;
  try {
    gantrix::YAMLValue reread = gantrix::readYAML(written);
    gantrix::mapLines(reread, lines);
    again = gantrix::writeYAML(reread);
  } catch (const gantrix::Error& error) {
    std::fprintf(stderr, "written text does not read back: %s\n---\n%s---\n", error.what(),
                 written.c_str());
    std::abort();
  }
  if (again != written) {
    std::fprintf(stderr, "round trip changed the text\n--- first\n%s--- second\n%s---\n",
                 written.c_str(), again.c_str());
    std::abort();
  }
  return 0;
}
