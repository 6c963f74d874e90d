#pragma once
// The bytes of an exported analysis for the JSON reader, as a RapidJSON input stream: read from
// a file or a pipe in blocks, decompressed on the way when the file is zstd (ncdu 2's -c), with
// the line count the error messages name.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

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

    // The RapidJSON stream interface (reading only).
    Ch Peek() const { return current_ < end_ ? *current_ : '\0'; }
    Ch Take() {
        if (current_ == end_)
            return '\0';
        const Ch c = *current_++;
        if (c == '\n')
            ++line_;
        if (current_ == end_)
            refill();
        return c;
    }
    std::size_t Tell() const { return consumed_ + static_cast<std::size_t>(current_ - begin_); }
    Ch *PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    std::size_t PutEnd(Ch *) { return 0; }

    std::int64_t line() const { return line_; }

private:
    void refill();
    std::size_t readRaw(char *into, std::size_t size);

    std::FILE *in_;
    std::vector<char> buffer_;     // what the reader reads
    std::vector<char> compressed_; // zstd input not yet decompressed
    std::size_t compressedPos_ = 0, compressedSize_ = 0;
    ZSTD_DCtx *zstd_ = nullptr;
    bool frameOpen_ = false;
    const Ch *begin_ = nullptr, *current_ = nullptr, *end_ = nullptr;
    std::size_t consumed_ = 0;
    std::int64_t line_ = 1;
    std::string head_;
    std::string failure_;
};

} // namespace moravik
