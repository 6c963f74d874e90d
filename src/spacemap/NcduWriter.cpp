/*
 * Builds an ncdu JSON export by appending text to one string as the caller walks a tree; nothing
 * already written is revisited. The order is begin(), openFolder() for the root, its entries and
 * nested folders, one closeFolder() for each folder opened, then end(). Entries and folders write
 * the comma before themselves, so no call needs to know whether a sibling follows. Without an
 * output string these calls return at once.
 */
#include "spacemap/NcduWriter.h"

#include <array>
#include <charconv>

namespace moravik {

using namespace std::literals;

namespace {

// `,"key":` and the number, without a temporary string.
void appendNumber(std::string &out, std::string_view key, std::uint64_t value) {
    out += key;
    char digits[24];
    // The largest 64-bit value has 20 digits, so the buffer always suffices and the error code
    // needs no check.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}
} // namespace

namespace {
// The bytes a JSON string cannot hold as they are: control bytes, DEL, quote and backslash.
constexpr auto kEscaped = [] {
    std::array<bool, 256> escaped{};
    for (unsigned u = 0; u < 0x20; ++u)
        escaped[u] = true;
    escaped['"'] = escaped['\\'] = escaped[0x7F] = true;
    return escaped;
}();
} // namespace

// Runs of plain bytes are copied whole and broken only at a byte to escape: for a"b, the a goes
// out, then the escaped quote, and the b after the loop.
void NcduWriter::appendString(std::string &out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0; // start of the bytes that go out as they are
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed: a byte from 0x80 up would then be a negative index.
        const auto u = static_cast<unsigned char>(bytes[i]);
        if (!kEscaped[u])
            continue; // bytes from 0x80 up too, as ncdu writes them
        out.append(bytes.data() + run, i - run);
        run = i + 1;
        switch (u) {
        case '"':
            out += "\\\""sv;
            break;
        case '\\':
            out += "\\\\"sv;
            break;
        case '\n':
            out += "\\n"sv;
            break;
        case '\r':
            out += "\\r"sv;
            break;
        case '\b':
            out += "\\b"sv;
            break;
        case '\t':
            out += "\\t"sv;
            break;
        case '\f':
            out += "\\f"sv;
            break;
        default:
            out += "\\u00"sv;
            out.push_back(hex[u >> 4]);
            out.push_back(hex[u & 15]);
        }
    }
    out.append(bytes.data() + run, bytes.size() - run);
    out.push_back('"');
}

void NcduWriter::begin(std::int64_t timestamp, std::string_view program, std::string_view version) {
    if (!out_)
        return;
    *out_ += "[1,2,{\"progname\":"sv;
    appendString(*out_, program);
    *out_ += ",\"progver\":"sv;
    appendString(*out_, version);
    *out_ += ",\"timestamp\":" + std::to_string(timestamp) + "}";
}

// Does not check out_; the callers do so first.
void NcduWriter::write(const Item &item) {
    *out_ += "{\"name\":"sv;
    appendString(*out_, item.name);
    if (item.excluded) {
        *out_ += ",\"excluded\":\""sv;
        *out_ += item.excluded;
        *out_ += "\"}"sv;
        return;
    }
    // Zero is left out, and so is a negative size, which the cast would turn into a huge number.
    if (item.asize > 0)
        appendNumber(*out_, ",\"asize\":"sv, static_cast<std::uint64_t>(item.asize));
    if (item.dsize > 0)
        appendNumber(*out_, ",\"dsize\":"sv, static_cast<std::uint64_t>(item.dsize));
    if (item.dev)
        appendNumber(*out_, ",\"dev\":"sv, *item.dev);
    // With a link count of 1 the inode is not written, even when set.
    if (item.inode && item.linkCount > 1) {
        appendNumber(*out_, ",\"ino\":"sv, *item.inode);
        appendNumber(*out_, ",\"hlnkc\":true,\"nlink\":"sv, item.linkCount);
    }
    if (item.readError)
        *out_ += ",\"read_error\":true"sv;
    if (item.notRegular)
        *out_ += ",\"notreg\":true"sv;
    *out_ += '}';
}

void NcduWriter::openFolder(const Item &folder) {
    if (!out_)
        return;
    *out_ += ",\n["sv;
    write(folder);
}

void NcduWriter::closeFolder() {
    if (!out_)
        return;
    *out_ += ']';
}

void NcduWriter::item(const Item &entry) {
    if (!out_)
        return;
    if (entry.excluded) {
        // ncdu writes an excluded folder as a folder with nothing in it.
        *out_ += ",\n["sv;
        write(entry);
        *out_ += ']';
    } else {
        *out_ += ",\n"sv;
        write(entry);
    }
}

void NcduWriter::end() {
    if (!out_)
        return;
    *out_ += "]\n"sv;
}

} // namespace moravik
