#include "spacemap/FolderIndex.h"

#include <algorithm>

namespace moravik {

FolderIndex::FolderIndex(const FileTable &files) {
    const std::size_t folders = files.folderCount();
    folderStart_.assign(folders + 1, 0);
    fileStart_.assign(folders + 1, 0);
    for (std::uint32_t f = 0; f < folders; ++f)
        if (files.parentOf(f) != f)
            ++folderStart_[files.parentOf(f) + 1];
    for (std::size_t i = 0; i < files.size(); ++i)
        ++fileStart_[files.folderAt(i) + 1];
    for (std::size_t f = 0; f < folders; ++f) {
        folderStart_[f + 1] += folderStart_[f];
        fileStart_[f + 1] += fileStart_[f];
    }
    folders_.resize(folderStart_[folders]);
    files_.resize(files.size());
    std::vector<std::uint32_t> next(folderStart_.begin(), folderStart_.end() - 1);
    for (std::uint32_t f = 0; f < folders; ++f)
        if (files.parentOf(f) != f)
            folders_[next[files.parentOf(f)]++] = f;
    // Records come largest first, and a counting sort keeps their order in each folder.
    next.assign(fileStart_.begin(), fileStart_.end() - 1);
    for (std::size_t i = 0; i < files.size(); ++i)
        files_[next[files.folderAt(i)]++] = static_cast<std::uint32_t>(i);
}

std::vector<FolderIndex::Child> FolderIndex::children(const FileTable &files,
                                                      std::uint32_t folder) const {
    std::vector<Child> out;
    if (folder + 1 >= fileStart_.size() || !files.hasFolderTotals())
        return out;
    std::vector<Child> subfolders;
    for (std::uint32_t k = folderStart_[folder]; k < folderStart_[folder + 1]; ++k) {
        const auto &total = files.folderTotal(folders_[k]);
        if (!(total.flags & FileTable::kGone))
            subfolders.push_back({true, folders_[k], total.size, total.size});
    }
    std::stable_sort(subfolders.begin(), subfolders.end(),
                     [](const Child &a, const Child &b) { return a.size > b.size; });
    out.reserve(subfolders.size() + (fileStart_[folder + 1] - fileStart_[folder]));
    // Both runs are largest first: merged, sub-folders first among equals.
    std::size_t s = 0;
    for (std::uint32_t k = fileStart_[folder]; k < fileStart_[folder + 1]; ++k) {
        const std::uint32_t i = files_[k];
        while (s < subfolders.size() && subfolders[s].size >= files.sizeAt(i))
            out.push_back(subfolders[s++]);
        out.push_back({false, i, files.sizeAt(i), files.countsAt(i) ? files.sizeAt(i) : 0});
    }
    out.insert(out.end(), subfolders.begin() + std::ptrdiff_t(s), subfolders.end());
    return out;
}

} // namespace moravik
