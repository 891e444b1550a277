// The one exception type of the core: it carries the message the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrane {

// A command that cannot go on throws Error; the GUI shows what() in a message box and the
// batch tool prints it. Messages are the program's own texts, UTF-8.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kestrane
