#ifndef PANES_FILEITEMDELEGATE_H
#define PANES_FILEITEMDELEGATE_H

#include "renamedelegate.h"

namespace panes {

class FileModel;

class CutMarks;
class Thumbnails;

// The items of the details view: the rename editor, a tooltip with the
// item's whole name, size, type and date, pictures as their thumbnails
// (from thumbnails, when not null) and cut items dimmed.
class FileItemDelegate : public RenameDelegate {
    Q_OBJECT
public:
    FileItemDelegate(
        FileModel *model, const CutMarks *cutMarks, Thumbnails *thumbnails, QWidget *dialogParent);

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
    // The tooltip of index, as rich text that shows the name as it is.
    QString toolTip(const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    FileModel *files() const { return m_files; }

private:
    FileModel *m_files;
    const CutMarks *m_cutMarks;
    Thumbnails *m_thumbnails;
};

// The items of the icon view: the icon over its name in up to three lines,
// the end of a longer name kept (the extension), the rest elided in the
// middle; paintWholeName shows every line of it over what lies around.
class IconItemDelegate : public FileItemDelegate {
    Q_OBJECT
public:
    static constexpr int nameLines = 3;
    static constexpr int margin = 3;

    using FileItemDelegate::FileItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paintWholeName(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    // True when the name needs more lines than the icon's label shows.
    bool nameIsCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    void paintItem(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
        int maxLines, bool opaque) const;
};

} // namespace panes

#endif
