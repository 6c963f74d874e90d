/*
 * Holds a case-folded copy of a table's names for searching, cut into chunks of kChunkRows rows
 * that can be built and scanned independently. In a chunk's text each name follows a byte below
 * 0x20 that gives its category, and zero padding ends the last one, so a row is located by
 * counting such bytes. build() writes the chunks on several threads; find() then marks the
 * matching rows of one chunk as bits, ofCategory() does so by category alone, and holds() tests a
 * single row. Needles are compared byte for byte, so they must have been folded by
 * appendFoldedName() with the same turkic setting.
 */
#include "spacemap/FoldedNames.h"

#include "common/DisplayText.h"
#include "common/OnThreads.h"

#include <QChar>
#include <QList>
#include <QString>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace moravik {

char32_t foldedCodePoint(char32_t cp, bool turkic) {
    if (turkic) {
        if (cp == U'I')
            return U'\u0131';
        if (cp == U'\u0130')
            return U'i';
    }
    return QChar::toCaseFolded(cp);
}

namespace {

// Below this every sequence of code points is already in NFC.
constexpr char32_t kFirstCombining = 0x300;

} // namespace

// Expects a valid code point; nothing is checked here. U+0131 takes the second branch: 0x131 >> 6
// is 4, giving 0xC4, and the low six bits 0x31 give 0xB1.
void appendUtf8(char32_t cp, std::string &out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

// True for an empty string. Control bytes must fail here, since copied as they are they would read
// as separators.
bool isPrintableAscii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x7F;
    });
}

// A separator byte: what precedes a row, naming its category; 0 after the last row.
char separatorOf(FileCategory category) {
    // The 1 keeps category 0 apart from the zero that ends the text. A table's category has 3
    // bits, so the result is at most 8, well below the 0x20 limit the scans test for.
    return static_cast<char>(1 + static_cast<unsigned>(category));
}

namespace baseline {
#if defined(__SSE2__)
// Bit k set when p[k] is below 0x20.
[[gnu::always_inline]] inline unsigned separators16(const char *p) {
    // SSE2 has no unsigned byte comparison, and a signed one would take UTF-8 bytes from 0x80 up
    // as negative and so as separators. The unsigned minimum with 0x1F equals the byte exactly
    // when the byte is at most 0x1F.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i low = _mm_set1_epi8(0x1F);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, low), v)));
}
[[gnu::always_inline]] inline std::uint64_t separators64(const char *p) {
    return std::uint64_t{separators16(p)} | std::uint64_t{separators16(p + 16)} << 16 |
           std::uint64_t{separators16(p + 32)} << 32 | std::uint64_t{separators16(p + 48)} << 48;
}
// Bit k set when p[k] is c.
[[gnu::always_inline]] inline unsigned equal16(const char *p, __m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), v)));
}
[[gnu::always_inline]] inline std::uint64_t equal64(const char *p, char c) {
    const __m128i v = _mm_set1_epi8(c);
    return std::uint64_t{equal16(p, v)} | std::uint64_t{equal16(p + 16, v)} << 16 |
           std::uint64_t{equal16(p + 32, v)} << 32 | std::uint64_t{equal16(p + 48, v)} << 48;
}
#else
// The cast to unsigned char matters where char is signed: bytes of non-ASCII names would otherwise
// be negative and pass as separators.
[[gnu::always_inline]] inline unsigned separators16(const char *p) {
    unsigned m = 0;
    for (unsigned k = 0; k < 16; ++k)
        m |= (static_cast<unsigned char>(p[k]) < 0x20 ? 1u : 0u) << k;
    return m;
}
[[gnu::always_inline]] inline std::uint64_t separators64(const char *p) {
    std::uint64_t m = 0;
    for (unsigned k = 0; k < 64; ++k)
        m |= std::uint64_t{static_cast<unsigned char>(p[k]) < 0x20} << k;
    return m;
}
[[gnu::always_inline]] inline std::uint64_t equal64(const char *p, char c) {
    std::uint64_t m = 0;
    for (unsigned k = 0; k < 64; ++k)
        m |= std::uint64_t{p[k] == c} << k;
    return m;
}
#endif

// Set bits, inline: x86-64's baseline has no popcnt instruction, and the library call it would
// take instead costs more than this.
[[gnu::always_inline]] inline unsigned bitCount(std::uint64_t x) {
    // Sums bits in pairs, then in fours, then in bytes; the multiplication adds all bytes into the
    // top one. For 0xFF the steps give 0xAA, 0x44, 0x08, and the result is 8. The largest sum, 64,
    // still fits a byte.
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

// Bits [0, n) of a mask, n up to 64.
[[gnu::always_inline]] inline std::uint64_t lowBits(unsigned n) {
    // Shifting a 64-bit value by 64 is undefined, so a full mask needs its own case.
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// The bits of `bits` at the set bits of `mask`, packed from bit 0 up, one separator at a time.
[[gnu::always_inline]] inline std::uint64_t compress(std::uint64_t bits, std::uint64_t mask) {
    if (!bits)
        return 0;
    std::uint64_t out = 0;
    // mask & -mask isolates the lowest separator left, and k is the output bit it maps to. With
    // bits 1010 and mask 1110, positions 1, 2 and 3 hold 1, 0, 1, so the result is 101.
    for (std::uint64_t k = 1; mask; mask &= mask - 1, k <<= 1)
        out |= (bits & mask & -mask) ? k : 0;
    return out;
}

#include "spacemap/FoldedNamesScan.inc"
} // namespace baseline
using baseline::bitCount;
using baseline::separators16;
using baseline::separators64;

#if defined(__x86_64__) && defined(__GNUC__)
// The same scan with 32-byte registers and a popcnt instruction, where the CPU has them.
#pragma GCC push_options
#pragma GCC target("avx2,popcnt,bmi,bmi2")
namespace wide {
// The helpers here keep the names and results of the baseline ones, because the same include is
// compiled against either set. A change to what one returns has to be made in both.
[[gnu::always_inline]] inline std::uint32_t mask32(__m256i bytes) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
}
[[gnu::always_inline]] inline __m256i load32(const char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
[[gnu::always_inline]] inline std::uint64_t separators64(const char *p) {
    const __m256i low = _mm256_set1_epi8(0x1F);
    const __m256i a = load32(p), b = load32(p + 32);
    return std::uint64_t{mask32(_mm256_cmpeq_epi8(_mm256_min_epu8(a, low), a))} |
           std::uint64_t{mask32(_mm256_cmpeq_epi8(_mm256_min_epu8(b, low), b))} << 32;
}
[[gnu::always_inline]] inline std::uint64_t equal64(const char *p, char c) {
    const __m256i v = _mm256_set1_epi8(c);
    return std::uint64_t{mask32(_mm256_cmpeq_epi8(load32(p), v))} |
           std::uint64_t{mask32(_mm256_cmpeq_epi8(load32(p + 32), v))} << 32;
}
[[gnu::always_inline]] inline unsigned bitCount(std::uint64_t x) {
    return static_cast<unsigned>(__builtin_popcountll(x));
}
[[gnu::always_inline]] inline std::uint64_t lowBits(unsigned n) {
    // Needs no case for 64: bzhi leaves the source whole when n reaches the operand's width.
    return _bzhi_u64(~std::uint64_t{0}, n);
}
[[gnu::always_inline]] inline std::uint64_t compress(std::uint64_t bits, std::uint64_t mask) {
    return _pext_u64(bits, mask);
}

#include "spacemap/FoldedNamesScan.inc"
} // namespace wide
#pragma GCC pop_options

// Relaxed access is enough, as the flag guards no other data: it merely selects between two forms
// of the same scan.
std::atomic<bool> wideScanAllowed{true};

bool wideScan() {
    static const bool available = __builtin_cpu_supports("avx2") &&
                                  __builtin_cpu_supports("popcnt") &&
                                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return available && wideScanAllowed.load(std::memory_order_relaxed);
}
#else
namespace wide {
using baseline::scanChunk;
}
std::atomic<bool> wideScanAllowed{false};
bool wideScan() {
    return false;
}
#endif

// The first separator at or after `from`; there is one at the text's end.
std::size_t nextSeparator(const char *text, std::size_t from) {
    // Reads 16 bytes at a time, so it can look up to 15 bytes past the separator it finds. At the
    // last row that is inside the zero padding, which also guarantees that the loop ends.
    for (;; from += 16)
        if (const unsigned m = separators16(text + from))
            return from + static_cast<std::size_t>(__builtin_ctz(m));
}

} // namespace

void appendFoldedName(std::string_view name, bool turkic, std::string &out) {
    if (!turkic && isPrintableAscii(name)) {
        const std::size_t at = out.size();
        out.resize(at + name.size());
        char *p = out.data() + at;
        for (const char c : name)
            *p++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
        return;
    }
    // Where this name begins in `out`, so that a half-written result can be dropped without
    // touching what came before.
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        i += shownCodePointAt(name, i, cp);
        if (cp >= kFirstCombining) {
            out.resize(start);
            const QList<uint> ucs4 =
                displayText(name).normalized(QString::NormalizationForm_C).toUcs4();
            for (const uint c : ucs4)
                appendUtf8(foldedCodePoint(static_cast<char32_t>(c), turkic), out);
            return;
        }
        if (cp < 0x80 && !turkic)
            out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp | 0x20 : cp));
        else
            appendUtf8(foldedCodePoint(cp, turkic), out);
    }
}

// Each task writes just its own chunk, its share of the row offsets and its share of the
// categories, so the tasks need no lock. For the offsets this takes a kChunkRows that is a
// multiple of kStride. Gives nullopt when stopped and throws bad_alloc when memory ran out in any
// task.
std::optional<FoldedNames> FoldedNames::build(const FileTable &files, bool turkic, unsigned threads,
                                              std::stop_token stop) {
    FoldedNames folded;
    folded.rows_ = files.size();
    folded.turkic_ = turkic;
    folded.chunks_.resize((files.size() + kChunkRows - 1) / kChunkRows);
    folded.rowOffsets_.resize((files.size() + kStride - 1) / kStride);
    // Sized to whole chunks and left uninitialized, as each task fills its full kChunkRows
    // entries.
    folded.categories_ =
        std::make_unique_for_overwrite<FileCategory[]>(folded.chunks_.size() * kChunkRows);
    std::atomic<bool> failed{false};
    // Runs on helper threads too: nothing may escape it.
    onThreads(folded.chunks_.size(), threads, [&](std::size_t c) noexcept {
        // Checked once a chunk, so a stop takes effect after the chunks already under way are
        // done.
        if (failed || stop.stop_requested())
            return;
        try {
            std::string text;
            const std::size_t begin = c * kChunkRows;
            const std::size_t end = std::min(files.size(), begin + kChunkRows);
            FileCategory *categories = folded.categories_.get() + begin;
            for (std::size_t i = begin; i < end; ++i) {
                // Taken before the separator is pushed, so the offset points at the separator
                // itself. It counts from the start of the chunk's text, not of the table.
                if (i % kStride == 0)
                    folded.rowOffsets_[i / kStride] = static_cast<std::uint32_t>(text.size());
                categories[i - begin] = files.categoryAt(i);
                text.push_back(separatorOf(categories[i - begin]));
                appendFoldedName(files.nameAt(i), turkic, text);
            }
            // Rows past the table's end get a value no specific category equals, so ofCategory()
            // can compare whole chunks without marking them.
            std::fill(categories + (end - begin), categories + kChunkRows, FileCategory::all);
            Chunk &chunk = folded.chunks_[c];
            // The size leaves out the padding, which the scans may read but which belongs to no
            // row.
            chunk.size = static_cast<std::uint32_t>(text.size());
            chunk.text = std::make_unique_for_overwrite<char[]>(text.size() + kPadding);
            std::memcpy(chunk.text.get(), text.data(), text.size());
            std::memset(chunk.text.get() + text.size(), 0, kPadding);
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    });
    // Raised again here, on the calling thread, since an exception leaving the noexcept task would
    // end the program.
    if (failed)
        throw std::bad_alloc();
    // Skipped chunks are not recorded, so a stop discards the result even if it arrived after the
    // last chunk was built.
    if (stop.stop_requested())
        return std::nullopt;
    return folded;
}

bool FoldedNames::allowWideScan(bool allowed) {
    // Applies to the whole process. The answer tells whether the wide scan is now in use, which
    // stays false on a CPU without it even when allowed.
    wideScanAllowed = allowed;
    return wideScan();
}

std::size_t FoldedNames::memoryBytes() const {
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk) +
                        rowOffsets_.capacity() * sizeof(std::uint32_t) +
                        chunks_.size() * kChunkRows * sizeof(FileCategory);
    for (const Chunk &chunk : chunks_)
        bytes += chunk.size + kPadding;
    return bytes;
}

std::size_t FoldedNames::find(std::size_t c, std::string_view needle, FileCategory category,
                              std::uint64_t *kept) const {
    const Chunk &chunk = chunks_[c];
    // Chosen once a call, so a change of the setting cannot switch scans within a chunk.
    const auto scan = wideScan() ? wide::scanChunk : baseline::scanChunk;
    std::size_t count = scan(chunk.text.get(), chunk.size, needle, kept);
    // With no match there is nothing left for the category to remove, so its pass is skipped.
    if (category == FileCategory::all || count == 0)
        return count;
    std::uint64_t wanted[kChunkRows / 64];
    ofCategory(c, category, wanted);
    count = 0;
    for (std::size_t w = 0; w < kChunkRows / 64; ++w) {
        kept[w] &= wanted[w];
        count += bitCount(kept[w]);
    }
    return count;
}

std::size_t FoldedNames::ofCategory(std::size_t c, FileCategory category,
                                    std::uint64_t *kept) const {
    // Compares categories as single bytes, one a row, so FileCategory must be one byte wide. Each
    // word of `kept` is overwritten with the answer for 64 rows.
    const char *categories = reinterpret_cast<const char *>(categories_.get() + c * kChunkRows);
    std::size_t count = 0;
    for (std::size_t w = 0; w < kChunkRows / 64; ++w) {
        kept[w] = baseline::equal64(categories + w * 64, static_cast<char>(category));
        count += bitCount(kept[w]);
    }
    return count;
}

namespace {
// The separator of the row `skip` rows after the one whose separator is at `from`, in the same
// chunk: sixty-four bytes at a time.
std::size_t separatorAfter(const char *text, std::size_t from, std::size_t skip) {
    if (skip == 0)
        return from;
    // Starts one past `from` so the starting separator is not counted. If 3 are to be skipped and
    // the first 64 bytes hold 2, 1 remains and the next block's first separator is the answer.
    // Zero padding counts as separators too, but lies after all the real ones.
    for (std::size_t at = from + 1;; at += 64) {
        std::uint64_t separators = separators64(text + at);
        const unsigned n = bitCount(separators);
        if (skip <= n) {
            for (; skip > 1; --skip)
                separators &= separators - 1;
            return at + static_cast<std::size_t>(__builtin_ctzll(separators));
        }
        skip -= n;
    }
}
} // namespace

bool FoldedNames::holds(std::size_t row, std::string_view needle, FileCategory category) const {
    const Chunk &chunk = chunks_[row / kChunkRows];
    const char *text = chunk.text.get();
    // Jumps to the nearest recorded row at or before this one and counts on from there: were
    // kStride 16, row 35 would start from entry 2 and skip 3 rows. `row` must be inside the table.
    const std::size_t at = separatorAfter(text, rowOffsets_[row / kStride], row % kStride);
    if (category != FileCategory::all && text[at] != separatorOf(category))
        return false;
    const std::size_t end = nextSeparator(text, at + 1);
    // The view ends at the next separator, so a match cannot run into the following name. An empty
    // needle is found in any row.
    return std::string_view(text + at + 1, end - at - 1).find(needle) != std::string_view::npos;
}

} // namespace moravik
