#pragma once
// Whether a folder answers at all, asked with a deadline: a folder on a network or FUSE mount
// that stopped answering would hold its reader for ever.

#include <chrono>
#include <span>
#include <string>
#include <vector>

namespace moravik::FileSystem {

// True when `folder` could be opened and read (or failed with an error) within `limit`. The
// reading runs on a thread of its own that ends whenever the file system answers; while an
// earlier probe of the same folder is still waiting, this one waits for that one instead of
// starting another, so a dead mount costs one blocked thread in all. Where no thread can be started
// the folder is read here, without a deadline. Safe on any thread.
bool folderAnswers(const std::string &folder, std::chrono::milliseconds limit);

// The same for several folders at once, all within one `limit`: the answers in their order.
std::vector<bool> foldersAnswer(std::span<const std::string> folders,
                                std::chrono::milliseconds limit);

} // namespace moravik::FileSystem
