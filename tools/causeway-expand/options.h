// The command line of causeway-expand.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.h"
#include "colour.h"

namespace causeway::tool {

struct Options {
    // Print the inputs' tokens instead of expanding them.
    bool tokens = false;
    // Each input is a crate root whose `mod` declarations are followed.
    bool crate = false;
    ColourChoice colour = ColourChoice::Auto;
    // Files in the order given; `-` is stdin.
    std::vector<std::string> inputs;
    // Names or module paths of the items to print; empty prints every item.
    std::vector<std::string> items;
};

enum class Action { Run, Help, Version };

struct Command {
    Action action = Action::Run;
    Options options;
};

struct UsageError {
    std::string message;
};

// The arguments after the program name.
auto parse_args(std::span<const std::string_view> args) -> Expected<Command, UsageError>;

auto usage_text() -> std::string_view;

// `causeway-expand 0.1.0`, the version of the workspace's packages.
auto version_text() -> std::string_view;

}  // namespace causeway::tool
