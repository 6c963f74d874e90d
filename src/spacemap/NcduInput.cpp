#include "spacemap/NcduInput.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zstd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace moravik {

namespace {
constexpr std::size_t kBlock = std::size_t{1} << 20;
// A file whose every stretch this long lacks a line break and any separator is not an export.
constexpr std::size_t kLongestBlock = std::size_t{64} << 20;
constexpr std::size_t kPadding = 16; // the NUL, and room for the reader's 16-byte loads

std::int64_t lineBreaks(const char *p, const char *end) {
    std::int64_t n = 0;
#if defined(__SSE2__)
    // Per byte lane, minus one for each line break, summed before a lane could overflow.
    const __m128i newline = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        __m128i lanes = _mm_setzero_si128();
        for (int k = 0; k < 255 && end - p >= 16; ++k, p += 16)
            lanes = _mm_add_epi8(
                lanes,
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), newline));
        const __m128i sums =
            _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), lanes), _mm_setzero_si128());
        n += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    }
#endif
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

// Just after the last bracket, brace, comma or colon outside a string in [p, p + n), where `p`
// is outside one; 0 when there is none.
std::size_t lastSeparator(const char *p, std::size_t n) {
    bool inString = false;
    std::size_t last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ',' || c == ':' || c == '[' || c == ']' || c == '{' || c == '}') {
            last = i + 1;
        }
    }
    return last;
}
} // namespace

NcduInput::NcduInput(std::FILE *in)
    : in_(in), buffer_(new char[kBlock + kPadding]), capacity_(kBlock) {
    size_ = readRaw(buffer_.get(), capacity_);
    eof_ = size_ < capacity_;
    head_.assign(buffer_.get(), std::min<std::size_t>(size_, 8));
    startBlock();
}

NcduInput::~NcduInput() {
    if (zstd_)
        ZSTD_freeDCtx(zstd_);
}

std::size_t NcduInput::readRaw(char *into, std::size_t size) {
    const std::size_t n = std::fread(into, 1, size, in_);
    if (n < size && std::ferror(in_) && failure_.empty())
        failure_ = "No se pudo leer el archivo hasta el final.";
    return n;
}

void NcduInput::startDecompressing() {
    zstd_ = ZSTD_createDCtx();
    if (!zstd_)
        throw std::bad_alloc();
    // What was read so far is the compressed input's start.
    *limit_ = atLimit_;
    compressedCapacity_ = std::max(size_, ZSTD_DStreamInSize());
    compressed_.reset(new char[compressedCapacity_]);
    std::memcpy(compressed_.get(), buffer_.get(), size_);
    compressedSize_ = size_;
    compressedPos_ = 0;
    size_ = 0;
    eof_ = false;
    fill();
    startBlock();
}

std::size_t NcduInput::produce(char *into, std::size_t room) {
    if (!zstd_)
        return readRaw(into, room);
    ZSTD_outBuffer out{into, room, 0};
    while (out.pos == 0 && failure_.empty()) {
        if (compressedPos_ == compressedSize_) {
            compressedSize_ = readRaw(compressed_.get(), compressedCapacity_);
            compressedPos_ = 0;
            if (compressedSize_ == 0) {
                if (frameOpen_ && failure_.empty())
                    failure_ = "El archivo comprimido est\u00e1 cortado: le falta el final.";
                break;
            }
        }
        ZSTD_inBuffer input{compressed_.get(), compressedSize_, compressedPos_};
        const std::size_t left = ZSTD_decompressStream(zstd_, &out, &input);
        compressedPos_ = input.pos;
        if (ZSTD_isError(left)) {
            failure_ = "El archivo comprimido est\u00e1 da\u00f1ado (zstd: " +
                       std::string(ZSTD_getErrorName(left)) + ").";
            break;
        }
        frameOpen_ = left != 0;
    }
    return out.pos;
}

void NcduInput::fill() {
    while (size_ < capacity_ && !eof_) {
        const std::size_t room = capacity_ - size_;
        const std::size_t n = produce(buffer_.get() + size_, room);
        size_ += n;
        // A short read from the file is its end (or an error, in failure_).
        if (n == 0 || (!zstd_ && n < room) || !failure_.empty())
            eof_ = true;
    }
}

void NcduInput::startBlock() {
    std::size_t cut = size_;
    while (!eof_) {
        const void *newline = ::memrchr(buffer_.get(), '\n', size_);
        cut = newline
                  ? static_cast<std::size_t>(static_cast<const char *>(newline) - buffer_.get()) + 1
                  : lastSeparator(buffer_.get(), size_);
        if (cut > 0)
            break;
        // No place to stop in the whole buffer: a larger one.
        if (capacity_ >= kLongestBlock) {
            if (failure_.empty())
                failure_ = "El archivo no es una exportaci\u00f3n: tiene m\u00e1s de 64 MiB "
                           "seguidos sin separar.";
            eof_ = true;
            size_ = 0;
            cut = 0;
            break;
        }
        std::unique_ptr<char[]> larger(new char[capacity_ * 2 + kPadding]);
        std::memcpy(larger.get(), buffer_.get(), size_);
        buffer_ = std::move(larger);
        capacity_ *= 2;
        fill();
        cut = size_;
    }
    limit_ = buffer_.get() + cut;
    atLimit_ = cut < size_ ? *limit_ : '\0';
    *limit_ = '\0';
    src_ = buffer_.get();
    linesInBlock_ = lineBreaks(buffer_.get(), limit_);
}

void NcduInput::nextBlock() {
    const char *base = buffer_.get();
    // The reader has passed the block: its bytes make way, but a string still wanted is kept.
    if (kept_ && kept_->data() >= base && kept_->data() < base + capacity_) {
        keptStorage_->assign(*kept_);
        *kept_ = *keptStorage_;
    }
    *limit_ = atLimit_;
    const auto passed = static_cast<std::size_t>(limit_ - base);
    std::memmove(buffer_.get(), limit_, size_ - passed);
    size_ -= passed;
    consumed_ += passed;
    linesBefore_ += linesInBlock_;
    fill();
    startBlock();
}

NcduInput::Ch *NcduInput::plainRunEnd(Ch *p) const {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    // Only whole runs of 16 before the block's NUL: the bytes after it were never read.
    for (; limit_ - p >= 15; p += 16) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(s, quote), _mm_cmpeq_epi8(s, backslash)),
                         _mm_cmpeq_epi8(_mm_max_epu8(s, control), control)); // s <= 0x1F
        if (const int mask = _mm_movemask_epi8(special))
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    return p;
}

NcduInput::Ch NcduInput::atNul() {
    // A NUL in the file itself, or the end of a string not closed within the block (only in a
    // file that is not JSON): the reader stops there.
    if (src_ != limit_ || putting_ || (eof_ && limit_ == buffer_.get() + size_))
        return '\0';
    nextBlock();
    return *src_;
}

std::int64_t NcduInput::line() const {
    // The bytes from the reader's position on are as read: strings are decoded behind it.
    return linesBefore_ + linesInBlock_ - lineBreaks(src_, limit_) + 1;
}

} // namespace moravik
