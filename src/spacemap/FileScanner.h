#pragma once

#include "spacemap/FileTable.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace moravik {

struct ScanResult {
    FileTable files; // every regular file, largest first, with every folder's totals
    // Entries whose attributes failed to read and folders that could not be read (each one
    // element); 1 when nothing could be walked.
    std::int64_t skipped = 0;
    std::vector<std::string> unreadableFolders; // their paths, in byte order
    bool outOfMemory = false; // the scan could not be completed: the rest means nothing
};

namespace FileScanner {

// Called with 250, 500, 750, ...: each multiple of 250 files once, in increasing order, never
// two calls at once. Calls come from the scan's worker threads, not always the caller's.
using Progress = std::function<void(std::int64_t filesSoFar)>;

// Walks `root` on all cores and returns every regular file below it (hidden entries and links
// left out) with its on-disk size and category. Problems with entries end up in `skipped`; only
// memory running out ends the scan early, and then says so (`outOfMemory`).
ScanResult scan(const std::string &root, const Progress &progress = {});

// The same with a chosen number of workers (tests and benchmarks). Once `stop` is requested no
// further folder is entered: the result is incomplete, for nobody to show.
ScanResult scan(const std::string &root, const Progress &progress, unsigned workers,
                std::stop_token stop = {});

// The same for a window: the walk's workers run below the normal priority, so that on a
// machine with few cores the window's thread is not kept waiting by them.
ScanResult scanBelowNormalPriority(const std::string &root, const Progress &progress = {},
                                   std::stop_token stop = {});

} // namespace FileScanner
} // namespace moravik
