#pragma once

#include <functional>

namespace moravik::TestSupport {

// Runs the event loop until `done` holds; the deadline only keeps a broken build from hanging.
bool waitUntil(const std::function<bool()> &done, int milliseconds = 30000);

} // namespace moravik::TestSupport
