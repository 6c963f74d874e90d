#pragma once
// Runs part of a test as an unprivileged user. CI runs as root, for whom no permission check
// fails, so a test of "may not read" must drop privileges or it proves nothing.

#include <functional>
#include <string>

namespace moravik::TestSupport {

// Forks; the child drops to nobody (65534) when running as root, runs `body`, and hands its
// returned text back through a pipe. Without root the body runs in a child as the same user.
std::string runUnprivileged(const std::function<std::string()> &body);

bool isRoot();

} // namespace moravik::TestSupport
