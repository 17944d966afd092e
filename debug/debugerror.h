// The debugger's one error type: a command, an expression or a file that is
// refused. The command interpreter prints what() on its ERROR line.
#pragma once

#include <stdexcept>

struct EDebugError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
