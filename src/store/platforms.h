// The platform vocabulary: the OS and architecture names the store accepts,
// in the order every list of them is shown. These keep the names the design
// documents use, without the `k` prefix (see src/README.md).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace gantrix {

inline constexpr std::array<std::string_view, 7> supportedOS = {
    "windows", "macos", "linux", "android", "ios", "web", "any"};
inline constexpr std::array<std::string_view, 8> supportedArch = {
    "x86_64", "x86", "arm64", "arm32", "arm", "universal", "wasm32", "wasm"};

inline constexpr std::string_view osChoices = "windows, macos, linux, android, ios, web, any";
inline constexpr std::string_view archChoices =
    "x86_64, x86, arm64, arm32, arm, universal, wasm32, wasm";
inline constexpr std::string_view channelRule =
    "1-32 lowercase letters, digits, - or _ (stable, beta, ...)";

}  // namespace gantrix
