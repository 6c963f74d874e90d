#include "spacemap/FileFilter.h"

#include "common/DisplayText.h"
#include "common/OnThreads.h"
#include "platform/FolderWalker.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravik {

FilteredFiles FilteredFiles::everything(std::size_t count) {
    FilteredFiles f;
    f.everything_ = true;
    f.count_ = count;
    return f;
}

FilteredFiles::FilteredFiles(const std::vector<std::uint32_t> &indices)
    : indices_(indices.begin(), indices.end()) {}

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

// Every part's kept indices, in part order, in one list: its size summed first, then each part
// copied to its place on several threads, which also share the list's first-touch page faults.
using Parts = std::vector<FilteredFiles::Indices>;

FilteredFiles::Indices joined(Parts &parts, unsigned threads) {
    std::vector<std::size_t> at(parts.size() + 1, 0);
    for (std::size_t p = 0; p < parts.size(); ++p)
        at[p + 1] = at[p] + parts[p].size();
    FilteredFiles::Indices out;
    out.resize(at.back());
    constexpr std::size_t kWorthThreads = 64 * 1024;
    onThreads(parts.size(), at.back() < kWorthThreads ? 1 : threads, [&](std::size_t p) {
        if (!parts[p].empty())
            std::memcpy(out.data() + at[p], parts[p].data(),
                        parts[p].size() * sizeof(std::uint32_t));
        FilteredFiles::Indices().swap(parts[p]);
    });
    return out;
}

// Tests entries [0, count) of `candidates` (table indices) in chunks on `threads` threads and
// returns the kept ones in order.
template <typename Candidate, typename Keep>
FilteredFiles keepInOrder(std::size_t count, Candidate candidate, Keep keep, unsigned threads,
                          std::size_t kMinChunk = 16 * 1024) {
    const std::size_t chunkCount =
        std::max<std::size_t>(1, std::min<std::size_t>(threads * 8, count / kMinChunk));
    const std::size_t chunkSize = (count + chunkCount - 1) / chunkCount;
    Parts kept(chunkCount);
    onThreads(chunkCount, threads, [&](std::size_t c) {
        const std::size_t begin = c * chunkSize;
        const std::size_t end = std::min(count, begin + chunkSize);
        auto &out = kept[c];
        for (std::size_t k = begin; k < end; ++k) {
            const std::uint32_t i = candidate(k);
            if (keep(i))
                out.push_back(i);
        }
    });
    return FilteredFiles(joined(kept, threads));
}

// Whether the file at table index i is of `category` (any for `all`) and its name matches.
auto passes(const FileTable &files, FileCategory category, const NameMatcher &matcher) {
    const auto wanted = static_cast<std::uint32_t>(category);
    const bool anyCategory = category == FileCategory::all;
    return [&files, &matcher, wanted, anyCategory](std::uint32_t i) {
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
// Each row tested alone there costs a cache miss or two: a thread is worth it for fewer of them.
constexpr std::size_t kRowsWorthAThread = 2048;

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
        Parts kept(folded->chunkCount());
        onThreads(kept.size(), threads_, [&](std::size_t c) {
            // Room for every row, written without being cleared first; unused pages stay
            // untouched until the list is dropped after the join.
            kept[c].resize(FoldedNames::kChunkRows);
            kept[c].resize(folded->find(c, needle, query.category, kept[c].data()));
        });
        return FilteredFiles(joined(kept, threads_));
    }
    return keepInOrder(
        files.size(), [](std::size_t k) { return static_cast<std::uint32_t>(k); },
        passes(files, query.category, matcher), threads_);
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
    const auto candidate = [&](std::size_t k) { return static_cast<std::uint32_t>(previous[k]); };
    if (canSearch(folded, files, matcher)) {
        const std::string &needle = matcher.foldedUtf8();
        if (needle.empty() || previous.size() * kSparse >= files.size())
            return run(files, query, folded);
        return keepInOrder(
            previous.size(), candidate,
            [&](std::uint32_t i) { return folded->holds(i, needle, query.category); }, threads_,
            kRowsWorthAThread);
    }
    return keepInOrder(previous.size(), candidate, passes(files, query.category, matcher),
                       threads_);
}

} // namespace moravik
