#pragma once
// A whole tree as ncdu's JSON export: walked on all cores with every entry described (folders'
// own sizes, links and devices, identities of files with several links, folders that could
// not be read, kernel file systems left out), then formatted on all cores in pieces written
// depth first, in order, a few pieces ahead of the output. The walk keeps one compact copy of
// the tree (40 bytes an entry plus its name, and its index by folder) and nothing more.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace moravik::TreeExport {

struct Options {
    bool includeHidden = true; // ncdu's rule; the window's scan leaves them out
    unsigned workers = 0;      // 0: the walk's default
    std::atomic<std::int64_t> *entriesSoFar = nullptr; // raised while the walk goes
    const char *version = "";                          // the writer's, as the file names it
    // Called once the walk is done, before the first byte is written: the caller may have
    // been readying the output meanwhile. Not called when nothing is written.
    std::function<void()> beforeWriting;
};

struct Summary {
    bool started = false;           // false: the root could not be opened as a folder
    bool outOfMemory = false;       // the walk ended early: nothing was written
    bool writeFailed = false;       // the output refused bytes (disk full, closed pipe)
    std::int64_t files = 0;         // regular files, each link of a file counted
    std::int64_t folders = 0;       // the root included
    std::int64_t others = 0;        // links, devices, FIFOs, sockets
    std::int64_t unreadable = 0;    // entries or folders that could not be read
    std::int64_t excluded = 0;      // kernel file systems not entered
    std::int64_t diskBytes = 0;     // st_blocks × 512 of everything, each file once; saturating
    std::int64_t apparentBytes = 0; // st_size of the same
};

// Walks `root` and, with `out`, writes the export there (not closed). `root` is written as the
// export's root name, made absolute by the caller.
Summary run(const std::string &root, std::FILE *out, const Options &options);

} // namespace moravik::TreeExport
