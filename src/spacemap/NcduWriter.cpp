#include "spacemap/NcduWriter.h"

#include <charconv>

namespace moravik {

namespace {
constexpr std::size_t kFlushAt = 1 << 20;

// `,"key":` and the number, without a temporary string.
void appendNumber(std::string &out, const char *key, std::uint64_t value) {
    out += key;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}
} // namespace

void NcduWriter::appendString(std::string &out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0; // start of the bytes that go out as they are
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (u >= 0x20 && u != '"' && u != '\\' && u != 0x7F)
            continue; // bytes from 0x80 up too, as ncdu writes them
        out.append(bytes.data() + run, i - run);
        run = i + 1;
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    out.append(bytes.data() + run, bytes.size() - run);
    out.push_back('"');
}

void NcduWriter::begin(std::int64_t timestamp, std::string_view program, std::string_view version) {
    buffer_.reserve(kFlushAt + (1 << 17));
    buffer_ = "[1,2,{\"progname\":";
    appendString(buffer_, program);
    buffer_ += ",\"progver\":";
    appendString(buffer_, version);
    buffer_ += ",\"timestamp\":" + std::to_string(timestamp) + "}";
}

void NcduWriter::write(const Item &item) {
    buffer_ += "{\"name\":";
    appendString(buffer_, item.name);
    if (item.excluded) {
        buffer_ += ",\"excluded\":\"";
        buffer_ += item.excluded;
        buffer_ += "\"}";
        return;
    }
    if (item.asize > 0)
        appendNumber(buffer_, ",\"asize\":", static_cast<std::uint64_t>(item.asize));
    if (item.dsize > 0)
        appendNumber(buffer_, ",\"dsize\":", static_cast<std::uint64_t>(item.dsize));
    if (item.dev)
        appendNumber(buffer_, ",\"dev\":", *item.dev);
    if (item.inode && item.linkCount > 1) {
        appendNumber(buffer_, ",\"ino\":", *item.inode);
        appendNumber(buffer_, ",\"hlnkc\":true,\"nlink\":", item.linkCount);
    }
    if (item.readError)
        buffer_ += ",\"read_error\":true";
    if (item.notRegular)
        buffer_ += ",\"notreg\":true";
    buffer_ += '}';
}

void NcduWriter::openFolder(const Item &folder) {
    buffer_ += ",\n[";
    write(folder);
    flushIfFull();
}

void NcduWriter::closeFolder() {
    buffer_ += ']';
}

void NcduWriter::item(const Item &entry) {
    if (entry.excluded) {
        // ncdu writes an excluded folder as a folder with nothing in it.
        buffer_ += ",\n[";
        write(entry);
        buffer_ += ']';
    } else {
        buffer_ += ",\n";
        write(entry);
    }
    flushIfFull();
}

void NcduWriter::end() {
    buffer_ += "]\n";
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
    std::fflush(out_);
}

void NcduWriter::flushIfFull() {
    if (buffer_.size() < kFlushAt)
        return;
    std::fwrite(buffer_.data(), 1, buffer_.size(), out_);
    buffer_.clear();
}

} // namespace moravik
