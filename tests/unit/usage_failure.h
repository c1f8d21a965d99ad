// The text of the usage error a check throws, or "" when it passes: the
// validation tests compare messages in tables, and any other kind of error
// is a failure of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/error.h"

namespace gantrix {

std::string failureOf(auto check) {
  try {
    check();
  } catch (const Error& error) {
    EXPECT_TRUE(error.isUsage()) << error.text();
    return error.text();
  }
  return "";
}

}  // namespace gantrix
