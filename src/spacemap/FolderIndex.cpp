/*
 * Groups a table's folders and records by parent folder in two flat arrays, each with an array of
 * start offsets, so that one folder's children are a slice. The constructor fills both by counting
 * sorts, and splits the files' sort over threads. removeRecords compacts the file slices in place
 * after the table has dropped records. children sorts one folder's sub-folders and works out their
 * rows among its files, so that Children::at can merge the two runs a row at a time. A Children
 * points into this index and the table, so it must outlive neither, nor be used after
 * removeRecords.
 */
#include "spacemap/FolderIndex.h"

#include "common/OnThreads.h"

#include <algorithm>

namespace moravik {

FolderIndex::FolderIndex(const FileTable &files, unsigned threads) {
    const std::size_t folders = files.folderCount();
    const std::size_t n = files.size();
    folderStart_.assign(folders + 1, 0);
    fileStart_.assign(folders + 1, 0);
    // A root is its own parent and is skipped, or it would be its own child. Counts go one slot to
    // the right, so that the sum below leaves starts: counts 2, 0, 3 become 0, 2, 2, 5.
    for (std::uint32_t f = 0; f < folders; ++f)
        if (files.parentOf(f) != f)
            ++folderStart_[files.parentOf(f) + 1];
    for (std::size_t f = 0; f < folders; ++f)
        folderStart_[f + 1] += folderStart_[f];
    folders_.resize(folderStart_[folders]);
    std::vector<std::uint32_t> next(folderStart_.begin(), folderStart_.end() - 1);
    for (std::uint32_t f = 0; f < folders; ++f)
        if (files.parentOf(f) != f)
            folders_[next[files.parentOf(f)]++] = f;

    // Records come largest first, and a counting sort keeps their order in each folder: each
    // part counts its run of records, then writes them after the earlier parts' of the folder.
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, n / 65536));
    std::vector<std::vector<std::uint32_t>> at(parts, std::vector<std::uint32_t>(folders, 0));
    onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
            ++at[k][files.folderAt(i)];
    });
    // Counts become write positions here. If two parts hold 3 and 2 files of folder 0, they write
    // from 0 and 3, and folder 1 starts at 5. The ranges are disjoint, so the threads need no
    // lock.
    for (std::size_t f = 0, start = 0; f < folders; ++f) {
        fileStart_[f] = static_cast<std::uint32_t>(start);
        for (std::size_t k = 0; k < parts; ++k) {
            const std::uint32_t c = at[k][f];
            at[k][f] = static_cast<std::uint32_t>(start);
            start += c;
        }
    }
    fileStart_[folders] = static_cast<std::uint32_t>(n);
    files_.resize(n);
    onThreads(parts, static_cast<unsigned>(parts), [&](std::size_t k) noexcept {
        for (std::size_t i = n * k / parts; i < n * (k + 1) / parts; ++i)
            files_[at[k][files.folderAt(i)]++] = static_cast<std::uint32_t>(i);
    });
}

void FolderIndex::removeRecords(const std::vector<std::size_t> &removed) {
    if (removed.empty())
        return;
    std::size_t out = 0;
    std::size_t in = 0;
    for (std::size_t f = 0; f + 1 < fileStart_.size(); ++f) {
        // The next start is still the old one here, since the loop has rewritten starts up to f -
        // 1 only. out never passes in, so no unread entry is overwritten.
        const std::size_t end = fileStart_[f + 1];
        fileStart_[f] = static_cast<std::uint32_t>(out);
        for (; in < end; ++in) {
            const std::uint32_t i = files_[in];
            const auto below = std::lower_bound(removed.begin(), removed.end(), i);
            if (below != removed.end() && *below == i)
                continue;
            // The index drops by the number of removed records before it: with 2 and 5 removed,
            // record 7 becomes 5.
            files_[out++] = static_cast<std::uint32_t>(i - (below - removed.begin()));
        }
    }
    fileStart_.back() = static_cast<std::uint32_t>(out);
    files_.resize(out);
}

FolderIndex::Children FolderIndex::children(const FileTable &files, std::uint32_t folder) const {
    Children out;
    out.table_ = &files;
    if (folder + 1 >= fileStart_.size() || !files.hasFolderTotals())
        return out;
    for (std::uint32_t k = folderStart_[folder]; k < folderStart_[folder + 1]; ++k) {
        const auto &total = files.folderTotal(folders_[k]);
        if (!(total.flags & FileTable::kGone))
            out.subfolders_.push_back({true, folders_[k], total.size, total.size});
    }
    std::stable_sort(out.subfolders_.begin(), out.subfolders_.end(),
                     [](const Child &a, const Child &b) { return a.size > b.size; });
    out.files_ = files_.data() + fileStart_[folder];
    out.fileCount_ = fileStart_[folder + 1] - fileStart_[folder];
    // Both runs are largest first; a sub-folder comes before files of its size. Its row is its
    // place among the sub-folders plus the files larger than it.
    const std::uint32_t *first = out.files_, *last = out.files_ + out.fileCount_;
    // Sizes fall, so each search goes on from the last hit. Files 9, 5, 5, 2 and sub-folders 5, 3
    // give the folder rows 1 and 4.
    for (std::size_t k = 0; k < out.subfolders_.size(); ++k) {
        const std::int64_t size = out.subfolders_[k].size;
        const std::uint32_t *at = std::partition_point(
            first, last, [&](std::uint32_t i) { return files.sizeAt(i) > size; });
        out.folderRows_.push_back(k + static_cast<std::size_t>(at - out.files_));
        first = at;
    }
    return out;
}

FolderIndex::Child FolderIndex::Children::at(std::size_t row) const {
    // before counts the folder rows ahead of row. With folder rows 1 and 4, row 3 has one ahead
    // and is files_[2].
    const auto it = std::lower_bound(folderRows_.begin(), folderRows_.end(), row);
    const auto before = static_cast<std::size_t>(it - folderRows_.begin());
    if (it != folderRows_.end() && *it == row)
        return subfolders_[before];
    const std::uint32_t i = files_[row - before];
    return {false, i, table_->sizeAt(i), table_->countsAt(i) ? table_->sizeAt(i) : 0};
}

std::optional<std::size_t> FolderIndex::Children::rowOfFolder(std::uint32_t folder) const {
    for (std::size_t k = 0; k < subfolders_.size(); ++k)
        if (subfolders_[k].index == folder)
            return folderRows_[k];
    return std::nullopt;
}

} // namespace moravik
