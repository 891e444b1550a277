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

// A row that refuses before it has changed anything (a missing file, a number out of range, a
// file that is not what its name says), or work the user stopped: the session's history takes
// no step for it, and code that turns a file's errors into its own message lets it pass.
class Refusal : public Error {
public:
    using Error::Error;
};

} // namespace kestrane
