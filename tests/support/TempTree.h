#pragma once
// A folder of the test's own under testFolderBase(), removed with everything in it
// when the test ends. Paths are bytes, so names that are not UTF-8 work.

#include <cstdint>
#include <string>
#include <string_view>

namespace moravik::TestSupport {

class TempTree {
public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    const std::string &root() const { return root_; }
    std::string path(std::string_view relative) const;

    // Each creates missing parent folders and returns the full path.
    std::string folder(std::string_view relative) const;
    std::string file(std::string_view relative, std::size_t bytes = 0) const;
    std::string sparseFile(std::string_view relative, std::int64_t length) const;
    std::string symlink(std::string_view relative, const std::string &target) const;
    std::string hardLink(std::string_view relative, const std::string &existing) const;
    std::string fifo(std::string_view relative) const;
    std::string socket(std::string_view relative) const;
    void setMode(std::string_view relative, unsigned mode) const;
    // Sets the modification time to `secondsAgo` before now.
    void age(std::string_view relative, std::int64_t secondsAgo) const;

private:
    std::string root_;
};

// st_blocks × 512 of an existing path, links not followed.
std::int64_t allocatedBytes(const std::string &path);

// "f" and 12 as "f12": a name for the n-th entry of a tree. (Not `"f" + std::to_string(n)`,
// which GCC 12 at -O3 warns about falsely.)
std::string numbered(std::string_view prefix, long long n);

} // namespace moravik::TestSupport
