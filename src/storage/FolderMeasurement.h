#pragma once
// One walk per folder at a time, process-wide. A measurement of a folder that is already being
// measured waits for that walk's answer instead of starting a second one: a folder on a mount
// that stopped answering ties up one walk however often the screen asks for it again.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace moravik::FolderMeasurement {

// The walk: a size, or nothing when it could not be completed (stopped, or out of memory).
using Walk = std::function<std::optional<std::int64_t>(std::stop_token)>;

// `walk` run for `folder`, or the answer of the walk of `folder` already running. The shared
// walk is told to stop only once every caller waiting for it has asked to stop. Nothing when
// `stop` is requested before the answer comes; a caller that joined a walk already told to stop
// waits for it to end, then walks itself.
std::optional<std::int64_t> measure(const std::string &folder, std::stop_token stop,
                                    const Walk &walk);

} // namespace moravik::FolderMeasurement
