#include "spacemap/NcduInput.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zstd.h>

namespace moravik {

namespace {
constexpr std::size_t kBlock = 1 << 16;
}

NcduInput::NcduInput(std::FILE *in) : in_(in), buffer_(kBlock) {
    const std::size_t n = readRaw(buffer_.data(), buffer_.size());
    begin_ = current_ = buffer_.data();
    end_ = begin_ + n;
    head_.assign(begin_, std::min<std::size_t>(n, 8));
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
    compressed_.assign(current_, end_);
    compressed_.resize(std::max(compressed_.size(), ZSTD_DStreamInSize()));
    compressedSize_ = static_cast<std::size_t>(end_ - current_);
    compressedPos_ = 0;
    buffer_.assign(std::max(kBlock, ZSTD_DStreamOutSize()), '\0');
    begin_ = current_ = end_ = buffer_.data();
    consumed_ = 0;
    refill();
}

void NcduInput::refill() {
    consumed_ += static_cast<std::size_t>(end_ - begin_);
    begin_ = current_ = end_ = buffer_.data();
    if (!zstd_) {
        end_ = begin_ + readRaw(buffer_.data(), buffer_.size());
        return;
    }
    ZSTD_outBuffer out{buffer_.data(), buffer_.size(), 0};
    while (out.pos == 0 && failure_.empty()) {
        if (compressedPos_ == compressedSize_) {
            compressedSize_ = readRaw(compressed_.data(), compressed_.size());
            compressedPos_ = 0;
            if (compressedSize_ == 0) {
                if (frameOpen_ && failure_.empty())
                    failure_ = "El archivo comprimido est\u00e1 cortado: le falta el final.";
                break;
            }
        }
        ZSTD_inBuffer input{compressed_.data(), compressedSize_, compressedPos_};
        const std::size_t left = ZSTD_decompressStream(zstd_, &out, &input);
        compressedPos_ = input.pos;
        if (ZSTD_isError(left)) {
            failure_ = "El archivo comprimido est\u00e1 da\u00f1ado (zstd: " +
                       std::string(ZSTD_getErrorName(left)) + ").";
            break;
        }
        frameOpen_ = left != 0;
    }
    end_ = begin_ + out.pos;
}

} // namespace moravik
