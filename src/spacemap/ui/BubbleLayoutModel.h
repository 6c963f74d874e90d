#pragma once
// The bubble map's model: the store's bubble list (FileListModel, at most 14 rows) with each
// bubble's frame in the drawing area, computed by bubbleLayout from the area's size. The view
// sets `areaWidth` and `areaHeight`; QML places each bubble at (originX, originY) with side
// `diameter` and does no arithmetic itself.

#include "spacemap/BubbleLayout.h"
#include "spacemap/ui/FileListModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace moravik {

class BubbleLayoutModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(moravik::FileListModel *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY areaChanged)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY areaChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // After FileListModel's roles, which pass through unchanged.
    enum Role {
        OriginXRole = Qt::UserRole + 100,
        OriginYRole,
        DiameterRole,
        ShowsNameRole,
    };
    Q_ENUM(Role)

    explicit BubbleLayoutModel(QObject *parent = nullptr);

    FileListModel *source() const { return source_; }
    void setSource(FileListModel *source);
    double areaWidth() const { return width_; }
    double areaHeight() const { return height_; }
    void setAreaWidth(double width);
    void setAreaHeight(double height);
    int count() const { return static_cast<int>(bubbles_.size()); }

    // The frame of row `row` as laid out now: for tests.
    Bubble bubbleAt(int row) const { return bubbles_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void sourceChanged();
    void areaChanged();
    void countChanged();

private:
    void rebuild();  // rows changed: reset
    void relayout(); // only the area changed: frames move

    std::vector<Bubble> layoutNow() const;

    QPointer<FileListModel> source_;
    double width_ = 0;
    double height_ = 0;
    std::vector<Bubble> bubbles_;
};

} // namespace moravik
