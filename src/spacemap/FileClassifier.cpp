#include "spacemap/FileClassifier.h"

#include "platform/PathBytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace moravik::FileClassifier {

namespace {
constexpr std::size_t kLongest = 5; // "pages", "docx", ...
constexpr std::uint64_t kEach = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x80 * kEach;

// An extension of up to kLongest bytes as one integer, its first byte lowest: one lookup then
// finds it, instead of a comparison with every listed extension.
constexpr std::uint64_t key(std::string_view ext) {
    std::uint64_t k = 0;
    for (std::size_t i = 0; i < ext.size(); ++i)
        k |= std::uint64_t(static_cast<unsigned char>(ext[i])) << (8 * i);
    return k;
}

struct Listed {
    std::uint64_t key;
    FileCategory category;
};
constexpr Listed kListed[] = {
    {key("mp4"), FileCategory::videos},      {key("mov"), FileCategory::videos},
    {key("mkv"), FileCategory::videos},      {key("avi"), FileCategory::videos},
    {key("m4v"), FileCategory::videos},      {key("webm"), FileCategory::videos},
    {key("jpg"), FileCategory::images},      {key("jpeg"), FileCategory::images},
    {key("png"), FileCategory::images},      {key("gif"), FileCategory::images},
    {key("heic"), FileCategory::images},     {key("tiff"), FileCategory::images},
    {key("webp"), FileCategory::images},     {key("svg"), FileCategory::images},
    {key("raw"), FileCategory::images},      {key("pdf"), FileCategory::documents},
    {key("doc"), FileCategory::documents},   {key("docx"), FileCategory::documents},
    {key("txt"), FileCategory::documents},   {key("rtf"), FileCategory::documents},
    {key("pages"), FileCategory::documents}, {key("xls"), FileCategory::documents},
    {key("xlsx"), FileCategory::documents},  {key("csv"), FileCategory::documents},
    {key("ppt"), FileCategory::documents},   {key("pptx"), FileCategory::documents},
    {key("key"), FileCategory::documents},   {key("zip"), FileCategory::archives},
    {key("rar"), FileCategory::archives},    {key("7z"), FileCategory::archives},
    {key("tar"), FileCategory::archives},    {key("gz"), FileCategory::archives},
    {key("bz2"), FileCategory::archives},    {key("xz"), FileCategory::archives},
    {key("dmg"), FileCategory::archives},    {key("pkg"), FileCategory::archives},
};

// A perfect hash: a multiplier, found at compile time, that gives every listed key a slot of
// its own among 128; one multiplication, one load and one comparison then classify a name.
constexpr unsigned kSlotBits = 7;
constexpr std::uint64_t slotOf(std::uint64_t k, std::uint64_t multiplier) {
    return (k * multiplier) >> (64 - kSlotBits);
}
constexpr std::uint64_t findMultiplier() {
    for (std::uint64_t m = 0x9E3779B97F4A7C15ULL;; m += 0x5851F42D4C957F2EULL) {
        bool used[1u << kSlotBits] = {};
        bool apart = true;
        for (const Listed &l : kListed) {
            bool &slot = used[slotOf(l.key, m)];
            apart = apart && !slot;
            slot = true;
        }
        if (apart)
            return m;
    }
}
constexpr std::uint64_t kMultiplier = findMultiplier();
struct Slots {
    Listed slot[1u << kSlotBits];
};
constexpr Slots kSlots = [] {
    Slots t{};
    for (Listed &s : t.slot)
        s = {0, FileCategory::other}; // no extension packs to 0: names hold no NUL
    for (const Listed &l : kListed)
        t.slot[slotOf(l.key, kMultiplier)] = l;
    return t;
}();

FileCategory categoryOfKey(std::uint64_t k) {
    const Listed &s = kSlots.slot[slotOf(k, kMultiplier)];
    return s.key == k ? s.category : FileCategory::other;
}
} // namespace

FileCategory category(std::string_view path) {
    if (!path.empty() && path.back() == '/')
        path = PathBytes::lastComponent(path);
    // The last 8 bytes as one word, the last byte highest, '/' in place of bytes before the
    // start: a dot then follows a '/' exactly when it starts the name.
    const std::size_t n = path.size();
    std::uint64_t w = '/' * kEach;
    if (n >= 8)
        std::memcpy(&w, path.data() + n - 8, 8);
    else if (n > 0)
        std::memcpy(reinterpret_cast<char *>(&w) + (8 - n), path.data(), n);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    // The bytes that are a dot, exactly (no borrow crosses from one byte to the next).
    const std::uint64_t x = w ^ ('.' * kEach);
    const std::uint64_t dots = ~(((x & ~kHigh) + ~kHigh) | x | ~kHigh);
    if (dots == 0)
        return FileCategory::other; // no dot in the last 8 bytes: no extension of 5 or less
    const unsigned dot = static_cast<unsigned>(63 - std::countl_zero(dots)) / 8;
    const unsigned length = 7 - dot;
    // No extension ("name."), a longer one, or a name that only starts with a dot (".zip").
    if (length == 0 || length > kLongest || ((w >> (8 * (dot - 1))) & 0xFF) == '/')
        return FileCategory::other;
    // ASCII capitals to small letters, all bytes at once.
    const std::uint64_t low = w & ~kHigh;
    const std::uint64_t upper =
        (low + (0x80 - 'A') * kEach) & ~(low + (0x80 - 'Z' - 1) * kEach) & ~w & kHigh;
    return categoryOfKey((w | (upper >> 2)) >> (8 * (dot + 1)));
}

} // namespace moravik::FileClassifier
