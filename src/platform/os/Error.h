#pragma once

// The one base of every failure the program throws, so a handler's guard, a start step or a
// test can catch "a failure of ours" without also catching programming errors of the library.

#include <stdexcept>

namespace platform {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform
