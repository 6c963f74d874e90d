#pragma once
// Reads an analysis exported in ncdu's JSON format (what ncdu 1.x and 2.x, gdu and moravik-scan
// write) into the space map's result, streaming: the document is never held, only the table
// it becomes. Any fault in the input ends the reading with a Spanish message that says where
// the file is wrong; a result is only given whole.

#include "spacemap/FileScanner.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace moravik::NcduImport {

struct Result {
    ScanResult scan;     // every name of a regular file, largest first; skipped: entries not read
    std::string root;    // the exported folder's path, on the machine that wrote it
    std::string program; // "ncdu", "gdu", "moravik-scan"... as the file names it
    std::int64_t folders = 0;         // the root included
    std::int64_t excluded = 0;        // entries the writer left out (other file systems, patterns)
    std::int64_t others = 0;          // links, devices, FIFOs, sockets: not files the map shows
    std::int64_t sharedLinks = 0;     // rows that are further names of a file counted once
    std::optional<std::string> error; // set: the file could not be read whole, the rest is empty
};

// Called every few thousand entries with the entries and the bytes read so far; from the
// reading thread.
using Progress = std::function<void(std::int64_t entries, std::int64_t bytes)>;

// Reads `in` to its end (not closed). Stops with an error once `stop` is requested.
Result read(std::FILE *in, const Progress &progress = {}, std::stop_token stop = {});

// Opens `path` ("-": standard input) and reads it.
Result readPath(const std::string &path, const Progress &progress = {}, std::stop_token stop = {});

} // namespace moravik::NcduImport
