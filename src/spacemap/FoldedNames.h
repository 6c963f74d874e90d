#pragma once
// Every file name of a FileTable folded once, the way the name search folds it, so that a search
// is one sequential scan over contiguous bytes instead of a lookup and a fold per name.
//
// Rows are laid out in table order, in chunks of kChunkRows. Each row is one separator byte
// below 0x20 that also carries the file's category, then the folded name in UTF-8; the
// categories are also kept apart, one byte a row. A folded name never holds a byte below 0x20
// (control characters are shown, and so folded, as symbols), so a search text without one can
// never match across two names. Built on any thread; read-only afterwards, so several threads
// may search it at once.

#include "spacemap/FileCategory.h"
#include "spacemap/FileTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace moravik {

// The simple case folding of one code point, as the search does it.
char32_t foldedCodePoint(char32_t cp, bool turkic);

// `cp` in UTF-8 (a surrogate as its three bytes, which no decoded name holds).
void appendUtf8(char32_t cp, std::string &out);

// `name`'s bytes as the search compares them: the shown code points (DisplayText.h) in NFC, each
// simply case-folded (Turkic: I to dotless i, dotted I to i), appended to `out` as UTF-8.
void appendFoldedName(std::string_view name, bool turkic, std::string &out);

class FoldedNames {
public:
    static constexpr std::size_t kChunkRows = 4096;

    FoldedNames() = default;

    // The names of `files`, folded on up to `threads` threads; nothing once `stop` is requested.
    static std::optional<FoldedNames> build(const FileTable &files, bool turkic, unsigned threads,
                                            std::stop_token stop = {});

    std::size_t rows() const { return rows_; }
    bool turkic() const { return turkic_; }
    std::size_t chunkCount() const { return chunks_.size(); }
    // What it holds, in bytes: the folded text and its bookkeeping.
    std::size_t memoryBytes() const;

    // `needle` is folded UTF-8 without a byte below 0x20. Writes kChunkRows / 64 words to
    // `kept`: bit k of word w set when row chunk * kChunkRows + w * 64 + k holds `needle` and is
    // of `category` (any for all), every bit past the last row clear; returns how many are set.
    std::size_t find(std::size_t chunk, std::string_view needle, FileCategory category,
                     std::uint64_t *kept) const;
    // The same words for the rows of `category` (not all), whatever their names.
    std::size_t ofCategory(std::size_t chunk, FileCategory category, std::uint64_t *kept) const;
    // Whether find() may use AVX2 where the CPU has it (it does by default), so that tests cover
    // both scans; true when it now does.
    static bool allowWideScan(bool allowed);
    // The same test for the single row `row`.
    bool holds(std::size_t row, std::string_view needle, FileCategory category) const;

private:
    static constexpr std::size_t kStride = 32;  // rows between two remembered row offsets
    static constexpr std::size_t kPadding = 64; // zero bytes after each chunk's text

    struct Chunk {
        std::unique_ptr<char[]> text; // size bytes, then kPadding zero bytes
        std::uint32_t size = 0;
    };

    std::vector<Chunk> chunks_;
    std::vector<std::uint32_t> rowOffsets_; // of every kStride-th row, within its chunk
    // Every row's category, kChunkRows a chunk (past the last row none): what a category asks
    // for in a sixteenth of the bytes of the records or the names.
    std::unique_ptr<FileCategory[]> categories_;
    std::size_t rows_ = 0;
    bool turkic_ = false;
};

} // namespace moravik
