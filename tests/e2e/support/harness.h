// Everything an end-to-end test needs: a temporary directory, the local
// store emulator and running the gantrix binary against it.
#pragma once

#include "e2e/support/devstore.h"
#include "e2e/support/process.h"
#include "e2e/support/system_under_test.h"
#include "e2e/support/temp_dir.h"
