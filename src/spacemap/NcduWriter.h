#pragma once
// Formats ncdu's JSON export (major 1, minor 2) one item at a time, as ncdu itself writes it:
// names are the file system's bytes, raw where JSON allows them, so a name that is not UTF-8
// comes back byte for byte (no JSON library writes that). The caller walks the tree depth first;
// pieces of one export formatted apart and joined in order are the export.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace moravik {

class NcduWriter {
public:
    struct Item {
        std::string_view name;
        std::int64_t asize = 0;             // st_size
        std::int64_t dsize = 0;             // st_blocks × 512
        std::optional<std::uint64_t> dev;   // folders: only where it differs from the parent's
        std::optional<std::uint64_t> inode; // with linkCount > 1: counted once by a reader
        std::uint32_t linkCount = 1;
        bool readError = false;
        bool notRegular = false;
        const char *excluded = nullptr; // "otherfs", "kernfs", "pattern"
    };

    // Appends to `out`, not owned; with none it formats nothing (the caller only counts).
    explicit NcduWriter(std::string *out) : out_(out) {}

    void begin(std::int64_t timestamp, std::string_view program, std::string_view version);
    void openFolder(const Item &folder); // its children follow, then closeFolder()
    void closeFolder();
    void item(const Item &entry); // anything but a folder that is entered
    void end();

    // The JSON text for a name, quotes included.
    static void appendString(std::string &out, std::string_view bytes);

private:
    void write(const Item &item);

    std::string *out_;
};

} // namespace moravik
