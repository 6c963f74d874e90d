#pragma once

#include <string>

namespace moravik::test {

// Everything `fd` yields until its end (or an error), reads cut short by a signal retried: what a
// child process wrote into a pipe.
std::string readAll(int fd);

} // namespace moravik::test
