#pragma once

#include <string>

namespace moravik::TestSupport {

// Everything `fd` yields until its end (or an error), reads cut short by a signal retried: what a
// child process wrote into a pipe.
std::string readAll(int fd);

} // namespace moravik::TestSupport
