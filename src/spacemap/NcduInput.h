#pragma once
// The bytes of an exported analysis for the JSON reader, as a RapidJSON input stream that the
// reader decodes in place: read from a file or a pipe in large blocks, decompressed on the way
// when the file is zstd (ncdu 2's -c), with the line count the error messages name.
//
// A block is handed to the reader up to just after its last line break (or, in a file with
// none, its last bracket, brace, comma or colon outside a string): a raw line break never lies
// inside a JSON string or number, so the reader is always between two tokens when it reaches
// the end of a block, and a string it was given stays where it is until then.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <rapidjson/reader.h>

typedef struct ZSTD_DCtx_s ZSTD_DCtx;

namespace moravik {

class NcduInput {
public:
    using Ch = char;

    // Not owned. Reads the first block at once, so that head() can tell what the file is.
    explicit NcduInput(std::FILE *in);
    ~NcduInput();
    NcduInput(const NcduInput &) = delete;
    NcduInput &operator=(const NcduInput &) = delete;

    // The first bytes of the file as stored (before any decompression), at most 8.
    std::string head() const { return head_; }
    // From here on the bytes are zstd frames, decompressed as they are read.
    void startDecompressing();
    // What went wrong reading, or empty: the file could not be read, or its compression is
    // damaged or cut short.
    const std::string &failure() const { return failure_; }

    // A string the reader gave that must outlive the block it lies in: when the block is
    // replaced, the view is copied into `storage` and pointed there. One at a time.
    void keepAcrossBlocks(std::string_view *view, std::string *storage) {
        kept_ = view;
        keptStorage_ = storage;
    }

    // The RapidJSON stream interface, in place (kParseInsituFlag). The end of a block holds a
    // NUL, so the common step checks one byte it reads anyway.
    Ch Peek() {
        const Ch c = *src_;
        return c != '\0' ? c : atNul();
    }
    Ch Take() {
        Ch c = *src_;
        if (c == '\0') {
            c = atNul();
            if (src_ == limit_)
                return c;
        }
        ++src_;
        return c;
    }
    std::size_t Tell() const { return consumed_ + static_cast<std::size_t>(src_ - buffer_.get()); }
    Ch *PutBegin() {
        putting_ = true;
        return dst_ = src_;
    }
    void Put(Ch c) { *dst_++ = c; }
    std::size_t PutEnd(Ch *begin) {
        putting_ = false;
        return static_cast<std::size_t>(dst_ - begin);
    }
    void Flush() {}

    // The reader's fast paths (below): past white space; past the bytes of a string that need
    // no decoding, up to a quote, a backslash or a control byte (the block's NUL is one),
    // moved back over the room an escape before left.
    void skipWhitespace() {
        for (;;) {
            Ch *p = src_;
            while (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')
                ++p;
            src_ = p;
            if (*p != '\0' || atNul() == '\0')
                return;
        }
    }
    void passPlainBytes() {
        const auto plain = [](Ch c) {
            return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
        };
        Ch *p = src_;
        if (dst_ == p) {
            p = plainRunEnd(p);
            while (plain(*p))
                ++p;
            src_ = dst_ = p;
            return;
        }
        Ch *q = dst_;
        while (plain(*p))
            *q++ = *p++;
        src_ = p;
        dst_ = q;
    }

    // Everything has been read (the reader stopped at the end of the file).
    bool exhausted() const { return eof_ && src_ == limit_; }
    // The line the reader is on, counted from 1.
    std::int64_t line() const;

private:
    // The first byte from `p` on that is a quote, a backslash or a control byte, or a place
    // before it less than 16 bytes from the block's end; 16 bytes at a time.
    Ch *plainRunEnd(Ch *p) const;
    Ch atNul();
    void startBlock();
    void nextBlock();
    void fill();
    std::size_t produce(char *into, std::size_t room);
    std::size_t readRaw(char *into, std::size_t size);

    std::FILE *in_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0; // bytes the buffer holds, its NUL and padding not included
    std::size_t size_ = 0;     // bytes in it
    Ch *src_ = nullptr, *dst_ = nullptr;
    Ch *limit_ = nullptr;  // the end of the block the reader may read; holds a NUL
    char atLimit_ = '\0';  // the byte the NUL replaced
    bool putting_ = false; // in a string: the block cannot be replaced now
    bool eof_ = false;
    std::size_t consumed_ = 0;      // bytes before the buffer's start
    std::int64_t linesBefore_ = 0;  // line breaks before the buffer's start
    std::int64_t linesInBlock_ = 0; // line breaks in the current block
    std::string_view *kept_ = nullptr;
    std::string *keptStorage_ = nullptr;

    std::unique_ptr<char[]> compressed_; // zstd input not yet decompressed
    std::size_t compressedCapacity_ = 0, compressedPos_ = 0, compressedSize_ = 0;
    ZSTD_DCtx *zstd_ = nullptr;
    bool frameOpen_ = false;
    std::string head_;
    std::string failure_;
};

} // namespace moravik

namespace rapidjson {
// The reader's fast paths for this stream, as the library has them for its own.
template <> inline void SkipWhitespace(moravik::NcduInput &is) {
    is.skipWhitespace();
}
template <>
template <>
inline void
GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(moravik::NcduInput &is,
                                                                     moravik::NcduInput &) {
    is.passPlainBytes();
}
} // namespace rapidjson
