#pragma once
// One walk per set of folders at a time, process-wide. A measurement of folders that are already
// being measured waits for that walk's answer instead of starting a second one: a folder on a
// mount that stopped answering ties up one walk however often the screen asks for it again.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

namespace moravik::FolderMeasurement {

// A size for each folder, in their order.
using Sizes = std::vector<std::int64_t>;

// The walk: the sizes, or nothing when it could not be completed (stopped, or out of memory).
using Walk = std::function<std::optional<Sizes>(std::stop_token)>;

// `walk` run for `folders`, or the answer of the walk of the same folders already running. The
// shared walk is told to stop only once every caller waiting for it has asked to stop. Nothing when
// `stop` is requested before the answer comes; a caller that joined a walk already told to stop
// waits for it to end, then walks itself.
std::optional<Sizes> measure(std::span<const std::string> folders, std::stop_token stop,
                             const Walk &walk);

} // namespace moravik::FolderMeasurement
