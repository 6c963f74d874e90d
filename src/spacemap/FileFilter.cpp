#include "spacemap/FileFilter.h"

#include "common/DisplayText.h"
#include "common/OnThreads.h"
#include "platform/FolderWalker.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravik {

namespace {

// Below this every sequence of code points is already in NFC, so names made only of them need
// no normalisation (Latin, with or without precomposed accents).
constexpr char32_t kFirstCombining = 0x300;

bool isTurkic(const QLocale &locale) {
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

char32_t fold(char32_t cp, bool turkic) {
    return foldedCodePoint(cp, turkic);
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c;
}

#if defined(__SSE2__)
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer tracks bytes, not pages: it would report the in-page read past the end.
constexpr bool kReadsPastEndInPage = false;
#else
constexpr bool kReadsPastEndInPage = true;
#endif

// Sixteen bytes of `text` from `offset`; past its end they are arbitrary, and callers mask
// them out. Read in place unless the load would cross into the next page (a name may end
// right at the end of its arena block), else from a copy.
__m128i load16(std::string_view text, std::size_t offset) {
    const char *p = text.data() + offset;
    if (offset + 16 <= text.size() ||
        (kReadsPastEndInPage && (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16))
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    alignas(16) char padded[16] = {};
    if (offset < text.size())
        std::memcpy(padded, p, text.size() - offset);
    return _mm_load_si128(reinterpret_cast<const __m128i *>(padded));
}

// A-Z to a-z; every other byte, those from 0x80 up included, stays.
__m128i lower16(__m128i v) {
    const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                        _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(v, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
}

// The low `n` bits, n up to 16.
unsigned firstBits(std::size_t n) {
    return n >= 16 ? 0xFFFFu : (1u << n) - 1;
}

bool hasByteFrom0x80(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); i += 16)
        if (static_cast<unsigned>(_mm_movemask_epi8(load16(text, i))) & firstBits(text.size() - i))
            return true;
    return false;
}
#endif

bool isPlainAscii(std::string_view s) {
#if defined(__SSE2__)
    for (std::size_t i = 0; i < s.size(); i += 16) {
        const __m128i v = load16(s, i);
        const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x1F)),
                                                _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
        const auto wanted = firstBits(s.size() - i);
        if ((static_cast<unsigned>(_mm_movemask_epi8(printable)) & wanted) != wanted)
            return false;
    }
    return true;
#else
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7F)
            return false;
    }
    return true;
#endif
}

bool asciiEqualsLowered(const char *hay, std::string_view needle) {
    for (std::size_t k = 0; k < needle.size(); ++k)
        if (asciiLower(hay[k]) != needle[k])
            return false;
    return true;
}

// `needle` is lower case. Sixteen start positions at a time: those where both the first and
// the last byte of the needle fit are checked in full.
bool asciiContains(std::string_view hay, std::string_view needle) {
    if (needle.size() > hay.size())
        return false;
    const std::size_t positions = hay.size() - needle.size() + 1;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    const std::string_view middle = needle.substr(1, needle.size() < 2 ? 0 : needle.size() - 2);
    for (std::size_t i = 0; i < positions; i += 16) {
        const __m128i atFirst = _mm_cmpeq_epi8(lower16(load16(hay, i)), first);
        const __m128i atLast = _mm_cmpeq_epi8(lower16(load16(hay, i + needle.size() - 1)), last);
        auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
        candidates &= firstBits(positions - i);
        while (candidates) {
            const auto at = static_cast<std::size_t>(__builtin_ctz(candidates));
            if (asciiEqualsLowered(hay.data() + i + at + 1, middle))
                return true;
            candidates &= candidates - 1;
        }
    }
    return false;
#else
    for (std::size_t i = 0; i < positions; ++i)
        if (asciiEqualsLowered(hay.data() + i, needle))
            return true;
    return false;
#endif
}

std::u32string foldedText(const QString &text, bool turkic) {
    const QList<uint> ucs4 = text.normalized(QString::NormalizationForm_C).toUcs4();
    std::u32string out;
    out.reserve(static_cast<std::size_t>(ucs4.size()));
    for (const uint cp : ucs4)
        out.push_back(fold(static_cast<char32_t>(cp), turkic));
    return out;
}

} // namespace

NameMatcher::NameMatcher(const QString &search, const QLocale &locale) : turkic_(isTurkic(locale)) {
    needle_ = foldedText(search, turkic_);
    if (!turkic_ && std::all_of(needle_.begin(), needle_.end(),
                                [](char32_t c) { return c >= 0x20 && c < 0x7F; })) {
        asciiNeedle_.reserve(needle_.size());
        for (const char32_t c : needle_)
            asciiNeedle_.push_back(static_cast<char>(c));
    }
    if (std::none_of(needle_.begin(), needle_.end(), [](char32_t c) { return c < 0x20; })) {
        for (const char32_t c : needle_)
            appendUtf8(c, utf8Needle_);
    }
}

bool NameMatcher::matches(std::string_view name) const {
    if (needle_.empty())
        return true;
    if (turkic_)
        return matchesFolded(name);
    if (!asciiNeedle_.empty()) {
        // Below U+0300 only U+017F (long s) folds to ASCII and nothing composes under NFC, and
        // invalid or control bytes show as symbols that are not ASCII either: in such a name an
        // ASCII needle can only match ASCII bytes, so comparing bytes gives the exact answer.
#if defined(__SSE2__)
        if (!hasByteFrom0x80(name))
            return asciiContains(name, asciiNeedle_);
#endif
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (c >= 0xCC || (c == 0xC5 && i + 1 < name.size() &&
                              static_cast<unsigned char>(name[i + 1]) == 0xBF))
                return matchesFolded(name);
        }
        return asciiContains(name, asciiNeedle_);
    }
    // A needle with a character beyond ASCII cannot match a name of printable ASCII.
    if (isPlainAscii(name))
        return false;
    return matchesFolded(name);
}

bool NameMatcher::matchesFolded(std::string_view name) const {
    // Decoded and folded into a buffer on the stack; long names spill to the heap.
    constexpr std::size_t kInline = 256;
    char32_t inlineBuffer[kInline];
    std::u32string spill;
    char32_t *hay = inlineBuffer;
    if (name.size() > kInline) {
        spill.resize(name.size());
        hay = spill.data();
    }
    std::size_t length = 0;
    bool needsNormalising = false;
    for (std::size_t i = 0; i < name.size();) {
        char32_t cp = 0;
        i += shownCodePointAt(name, i, cp);
        if (cp >= kFirstCombining)
            needsNormalising = true;
        hay[length++] = cp < 0x80 && !turkic_
                            ? static_cast<char32_t>(asciiLower(static_cast<char>(cp)))
                            : fold(cp, turkic_);
    }
    if (needsNormalising) {
        const std::u32string normal = foldedText(displayText(name), turkic_);
        return normal.find(needle_) != std::u32string::npos;
    }
    return std::u32string_view(hay, length).find(needle_) != std::u32string_view::npos;
}

bool NameMatcher::isNarrowerThan(const NameMatcher &wider) const {
    return turkic_ == wider.turkic_ && needle_.find(wider.needle_) != std::u32string::npos;
}

FileFilter::FileFilter(unsigned threads, QLocale locale)
    : threads_(threads ? threads : FileSystem::defaultWorkerCount()), locale_(std::move(locale)) {}

namespace {

static_assert(FilteredFiles::kChunkRows == FoldedNames::kChunkRows);
constexpr std::size_t kChunkRows = FilteredFiles::kChunkRows;
constexpr std::size_t kChunkWords = FilteredFiles::kChunkWords;

// The entries i of a table of `rows` for which keep(i) holds, each chunk on one of `threads`.
template <typename Keep> FilteredFiles keepEach(std::size_t rows, Keep keep, unsigned threads) {
    FilteredFiles::Builder kept(rows);
    onThreads(kept.chunkCount(), threads, [&](std::size_t c) {
        std::uint64_t *bits = kept.bits(c);
        std::fill_n(bits, kChunkWords, 0);
        const std::size_t begin = c * kChunkRows;
        const std::size_t end = std::min(rows, begin + kChunkRows);
        for (std::size_t i = begin; i < end; ++i)
            bits[(i - begin) / 64] |= std::uint64_t{keep(i)} << (i % 64);
        kept.seal(c);
    });
    return std::move(kept).finish();
}

// The entries of `previous` (over a table of `rows`) for which keep(i) holds, each chunk on one
// of `threads`.
template <typename Keep>
FilteredFiles keepOf(const FilteredFiles &previous, std::size_t rows, Keep keep, unsigned threads) {
    FilteredFiles::Builder kept(rows);
    onThreads(kept.chunkCount(), threads, [&](std::size_t c) {
        std::uint64_t *bits = kept.bits(c);
        std::fill_n(bits, kChunkWords, 0);
        if (c < previous.chunkCount() && previous.keptInChunk(c) > 0) {
            const std::uint64_t *was = previous.chunkBits(c);
            for (std::size_t w = 0; w < kChunkWords; ++w) {
                for (std::uint64_t b = was[w]; b; b &= b - 1) {
                    const auto k = static_cast<unsigned>(__builtin_ctzll(b));
                    bits[w] |= std::uint64_t{keep(c * kChunkRows + w * 64 + k)} << k;
                }
            }
        }
        kept.seal(c);
    });
    return std::move(kept).finish();
}

// Whether the file at table index i is of `category` (any for `all`) and its name matches.
auto passes(const FileTable &files, FileCategory category, const NameMatcher &matcher) {
    const auto wanted = static_cast<std::uint32_t>(category);
    const bool anyCategory = category == FileCategory::all;
    return [&files, &matcher, wanted, anyCategory](std::size_t i) {
        if (!anyCategory &&
            (files.records()[i].folderAndCategory >> FileTable::kCategoryShift) != wanted)
            return false;
        // A category alone never reads the name.
        return matcher.matchesEverything() || matcher.matches(files.nameAt(i));
    };
}

// Whether `folded` can answer `matcher`'s search over `files`.
bool canSearch(const FoldedNames *folded, const FileTable &files, const NameMatcher &matcher) {
    return folded && !matcher.matchesEverything() && folded->rows() == files.size() &&
           folded->turkic() == matcher.turkic();
}

// Below one kept file in this many, testing the previous result's rows one by one beats a scan
// of every folded name.
constexpr std::size_t kSparse = 16;
// Each row tested alone there costs a cache miss or two: a thread is worth it for fewer of them
// than for names tested one by one.
constexpr std::size_t kRowsWorthAThread = 2048;
constexpr std::size_t kNamesWorthAThread = 16 * 1024;

} // namespace

std::optional<FoldedNames> FileFilter::fold(const FileTable &files, std::stop_token stop) const {
    return FoldedNames::build(files, isTurkic(locale_), threads_, std::move(stop));
}

FilteredFiles FileFilter::run(const FileTable &files, const FilterQuery &query,
                              const FoldedNames *folded) const {
    const NameMatcher matcher(query.search, locale_);
    if (query.category == FileCategory::all && matcher.matchesEverything())
        return FilteredFiles::everything(files.size());
    if (canSearch(folded, files, matcher)) {
        const std::string &needle = matcher.foldedUtf8();
        if (needle.empty())
            return {};
        FilteredFiles::Builder kept(files.size());
        onThreads(kept.chunkCount(), threads_, [&](std::size_t c) {
            folded->find(c, needle, query.category, kept.bits(c));
            kept.seal(c);
        });
        return std::move(kept).finish();
    }
    if (folded && matcher.matchesEverything() && folded->rows() == files.size()) {
        FilteredFiles::Builder kept(files.size());
        onThreads(kept.chunkCount(), threads_, [&](std::size_t c) {
            folded->ofCategory(c, query.category, kept.bits(c));
            kept.seal(c);
        });
        return std::move(kept).finish();
    }
    return keepEach(files.size(), passes(files, query.category, matcher), threads_);
}

FilteredFiles FileFilter::run(const FileTable &files, const FilterQuery &query,
                              const FilteredFiles &previous, const FilterQuery &previousQuery,
                              const FoldedNames *folded) const {
    const NameMatcher matcher(query.search, locale_);
    const NameMatcher before(previousQuery.search, locale_);
    const bool narrower =
        (previousQuery.category == FileCategory::all || previousQuery.category == query.category) &&
        matcher.isNarrowerThan(before);
    if (!narrower || previous.isEverything())
        return run(files, query, folded);
    if (canSearch(folded, files, matcher)) {
        const std::string &needle = matcher.foldedUtf8();
        if (needle.empty() || previous.size() * kSparse >= files.size())
            return run(files, query, folded);
        return keepOf(
            previous, files.size(),
            [&](std::size_t i) { return folded->holds(i, needle, query.category); },
            previous.size() < kRowsWorthAThread ? 1 : threads_);
    }
    return keepOf(previous, files.size(), passes(files, query.category, matcher),
                  previous.size() < kNamesWorthAThread ? 1 : threads_);
}

} // namespace moravik
