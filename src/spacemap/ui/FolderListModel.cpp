/*
 * Shows the children of one folder and moves through the tree. path_ holds the folder ids from the
 * scanned folder down to the open one; show, open, goUp and goTo each prepare a new path and hand
 * it to load, the one place that replaces path and children together. Rows are then described from
 * the table through each child's index.
 */
#include "spacemap/ui/FolderListModel.h"

#include "platform/ui/RoleNames.h"

#include "common/DisplayText.h"
#include "common/Formatters.h"
#include "spacemap/SpaceMapTexts.h"

namespace moravik {

FolderListModel::FolderListModel(QObject *parent) : QAbstractListModel(parent) {}

int FolderListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FolderIndex::Child c = children_.at(static_cast<std::size_t>(index.row()));
    const FileTable &files = *files_;
    // A row exists only when load had a folder to list, so path_ is not empty here.
    const std::int64_t whole = files.folderTotal(path_.back()).size;
    // c.index counts in two separate numberings: a folder id when isFolder is set, else a file's
    // record. Each use has to test isFolder first.
    const auto name = [&] {
        return displayText(c.isFolder ? files.folderNameOf(c.index) : files.nameAt(c.index));
    };
    // A lambda, so that the text is made only for the two roles that use it.
    const auto detail = [&] {
        if (c.isFolder) {
            const auto &t = files.folderTotal(c.index);
            return SpaceMapTexts::folderDetail(t.files, t.flags & FileTable::kUnreadableBelow);
        }
        return SpaceMapTexts::otherNames(files.linkCountAt(c.index));
    };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return name();
    case SizeTextRole:
        return Formatters::size(c.size);
    case ShareTextRole:
        // The share is worked out from c.counted, while the size shown is c.size, so the two need
        // not agree.
        return SpaceMapTexts::share(c.counted, whole);
    case IsFolderRole:
        return c.isFolder;
    case DetailRole:
        return detail();
    case UnreadableRole:
        return c.isFolder && (files.folderTotal(c.index).flags & FileTable::kUnreadableBelow);
    case SymbolRole:
        return c.isFolder ? QStringLiteral("folder") : textOf(icon(files.categoryAt(c.index)));
    case IsSelectedRole:
        return selectedRow_ == index.row();
    case AccessibleTextRole: {
        QString text = (c.isFolder ? QStringLiteral("Carpeta, ") : QStringLiteral("Archivo, ")) +
                       Formatters::size(c.size) + QStringLiteral(", ") +
                       SpaceMapTexts::share(c.counted, whole) + QStringLiteral(" de la carpeta");
        // The detail may be empty, and the separator is then left out too.
        if (const QString d = detail(); !d.isEmpty())
            text += QStringLiteral(", ") + d;
        return text;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const {
    return RoleNames::of<Role>();
}

void FolderListModel::show(const FileTable &files, const FolderIndex &index) {
    files_ = &files;
    index_ = &index;
    // Works on a copy, since load still has to see the old state. Ids are checked against
    // folderCount before their totals are read. With path 0, 4, 9, if 9 is gone and 4 remains,
    // folder 4 is shown.
    std::vector<std::uint32_t> path = path_;
    // The open folder, or the nearest of its parents still there.
    while (!path.empty() && (path.back() >= files.folderCount() || !files.hasFolderTotals() ||
                             (files.folderTotal(path.back()).flags & FileTable::kGone)))
        path.pop_back();
    // Id 0 is the scanned folder. A table without folders or totals leaves the path empty, and the
    // list with it.
    if (path.empty() && files.folderCount() > 0 && files.hasFolderTotals())
        path.push_back(0);
    // Loaded even when the path is unchanged, because the children may be different.
    load(std::move(path));
}

void FolderListModel::load(std::vector<std::uint32_t> path) {
    beginResetModel();
    const int before = count();
    path_ = std::move(path);
    // show sets index_ together with files_, so testing files_ covers both.
    children_ = path_.empty() || !files_ ? FolderIndex::Children{}
                                         : index_->children(*files_, path_.back());
    const bool hadSelection = selectedRow_ >= 0;
    // Row numbers mean nothing in another folder, so the selection is dropped within the reset,
    // before views read the new rows.
    selectedRow_ = -1;
    endResetModel();
    if (count() != before)
        Q_EMIT countChanged();
    if (hadSelection)
        Q_EMIT selectedRowChanged();
    // Sent on every load: the crumbs read names from the table, which may have been replaced.
    Q_EMIT folderChanged();
}

QStringList FolderListModel::crumbs() const {
    QStringList out;
    // path_ gets its first id in show, after files_ is set, so an empty path keeps this from
    // reading a null table.
    for (const std::uint32_t f : path_)
        out.push_back(displayText(files_->folderNameOf(f)));
    return out;
}

QString FolderListModel::selectedText() const {
    if (selectedRow_ < 0)
        return {};
    const QModelIndex at = index(selectedRow_);
    // Asks data() for the texts, so the detail bar matches the row.
    return data(at, NameRole).toString() + QStringLiteral(" · ") +
           data(at, SizeTextRole).toString() + QStringLiteral(" · ") +
           data(at, ShareTextRole).toString();
}

std::optional<FolderIndex::Child> FolderListModel::childAt(int row) const {
    if (row < 0 || row >= count())
        return std::nullopt;
    return children_.at(static_cast<std::size_t>(row));
}

bool FolderListModel::open(int row) {
    // childAt returns a copy, which stays valid when load replaces children_.
    const auto c = childAt(row);
    if (!c || !c->isFolder)
        return false;
    std::vector<std::uint32_t> path = path_;
    path.push_back(c->index);
    load(std::move(path));
    return true;
}

void FolderListModel::goUp() {
    if (!canGoUp())
        return;
    // Read before load replaces path_; it is needed afterwards to find the row.
    const std::uint32_t left = path_.back();
    std::vector<std::uint32_t> path = path_;
    path.pop_back();
    load(std::move(path));
    // The folder just left stays the current row, so the keyboard goes on from there.
    if (const auto row = children_.rowOfFolder(left))
        select(static_cast<int>(*row));
}

void FolderListModel::goTo(int depth) {
    // The last crumb is the open folder, so going there does nothing: with three folders in the
    // path, only depths 0 and 1 move. Negative depths are refused before the cast.
    if (depth < 0 || static_cast<std::size_t>(depth) + 1 >= path_.size())
        return;
    load(std::vector<std::uint32_t>(path_.begin(), path_.begin() + depth + 1));
}

void FolderListModel::select(int row) {
    // Any row outside the list clears the selection.
    const int wanted = childAt(row) ? row : -1;
    if (wanted == selectedRow_)
        return;
    const int before = selectedRow_;
    // Set before the signals, as views call data() while handling them.
    selectedRow_ = wanted;
    // Only the row losing the mark and the one gaining it are redrawn; -1 stands for no row and is
    // skipped.
    for (const int r : {before, wanted})
        if (r >= 0)
            Q_EMIT dataChanged(index(r), index(r), {IsSelectedRole});
    Q_EMIT selectedRowChanged();
}

} // namespace moravik
