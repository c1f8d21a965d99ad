#include "sys/platform_name.h"

#include <windows.h>

namespace gantrix {

// The machine itself, not the one this x86-64 program is emulated as.
std::string platformName() {
  SYSTEM_INFO info{};
  GetNativeSystemInfo(&info);
  switch (info.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64:
      return "windows-x86_64";
    case PROCESSOR_ARCHITECTURE_ARM64:
      return "windows-arm64";
    default:
      return "windows-unknown";
  }
}

}  // namespace gantrix
