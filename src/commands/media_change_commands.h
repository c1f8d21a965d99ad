// The `media` subcommands that change the store page: cover, thumbnail, add,
// delete, move and order.
#pragma once

#include <string_view>

#include "cli/command.h"

namespace gantrix {

// The command that replaces the image of `kind` ("cover" or "thumbnail").
cli::Command singleImageCmd(std::string_view kind);

cli::Command mediaAddCommand();
cli::Command mediaDeleteCommand();
cli::Command mediaMoveCommand();
cli::Command mediaOrderCommand();

}  // namespace gantrix
