#pragma once
// The space map's category filter and name search over a scan's compact result. Plain C++ with
// Qt Core for the text rules, so tests and benchmarks reach it without a window.
//
// The search keeps a file when its name (the display text of the last component's bytes, never
// the folder) contains the search text, compared case-insensitively and accent-sensitively.
// Both sides are compared in Unicode NFC with simple case folding; in a Turkish or Azerbaijani
// locale the dotted and dotless i fold the way that language folds them. The text is not
// trimmed.

#include "spacemap/FileCategory.h"
#include "spacemap/FileTable.h"
#include "spacemap/FilteredFiles.h"
#include "spacemap/FoldedNames.h"

#include <QLocale>
#include <QString>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace moravik {

// One search text, folded once, tested against many names.
class NameMatcher {
public:
    explicit NameMatcher(const QString &search, const QLocale &locale = QLocale());

    bool matchesEverything() const { return needle_.empty(); }
    bool matches(std::string_view nameBytes) const;
    // True when every name this matcher keeps is also kept by `wider`.
    bool isNarrowerThan(const NameMatcher &wider) const;
    bool turkic() const { return turkic_; }
    // The folded search text in UTF-8, as FoldedNames holds names; empty when it holds a control
    // character, which no shown name does.
    const std::string &foldedUtf8() const { return utf8Needle_; }

private:
    bool matchesFolded(std::string_view nameBytes) const;

    std::u32string needle_;   // NFC, folded
    std::string asciiNeedle_; // the same when it is plain printable ASCII, else empty
    std::string utf8Needle_;
    bool turkic_ = false;
};

struct FilterQuery {
    FileCategory category = FileCategory::all;
    QString search;
};

class FileFilter {
public:
    // threads 0: every core this process may run on.
    explicit FileFilter(unsigned threads = 0, QLocale locale = QLocale());

    // The names of `files` folded for this filter's searches (its locale), on its threads;
    // nothing when `stop` is requested first. Throws std::bad_alloc.
    std::optional<FoldedNames> fold(const FileTable &files, std::stop_token stop = {}) const;

    // What `query` keeps of `files`. With `folded` (fold() of these very `files`) a search scans
    // that instead of every name; the answer is the same.
    FilteredFiles run(const FileTable &files, const FilterQuery &query,
                      const FoldedNames *folded = nullptr) const;

    // The same answer, found by testing only the entries of `previous` when that is the result
    // of `previousQuery` over the same `files` and can only hold more (a typed character more).
    FilteredFiles run(const FileTable &files, const FilterQuery &query,
                      const FilteredFiles &previous, const FilterQuery &previousQuery,
                      const FoldedNames *folded = nullptr) const;

    unsigned threads() const { return threads_; }

private:
    unsigned threads_;
    QLocale locale_;
};

} // namespace moravik
