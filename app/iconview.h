#ifndef PANES_ICONVIEW_H
#define PANES_ICONVIEW_H

#include <QListView>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyleOptionViewItem>

#include <memory>

namespace panes {

class FileModel;

class FileDropTarget;
class ViewNotice;

// The icon view of a pane. Drags of its icons carry a WFileIconDrag; drops
// of files are taken apart here and handed on by filesDropped, since what
// happens with them (copy, move, asking) is the pane's business.
class IconView : public QListView {
    Q_OBJECT
public:
    explicit IconView(FileModel *model, QWidget *parent = nullptr);
    ~IconView() override;

    // Paths of the selected items, in the order of the view, each once.
    QStringList selectedFiles() const;
    // The selected items of the shown folder, in the order of the view.
    QModelIndexList selectedItems() const;

    // Selects every item of the shown folder once (Ctrl+A).
    void selectAll() override;

    // The folder that receives a drop at pos (viewport coordinates): the
    // folder icon under pos, else the folder that the view shows.
    QString dropFolderAt(const QPoint &pos) const;

    // The folder icon that a drag over the view would drop into, shown
    // highlighted; invalid when there is none.
    QModelIndex dropTarget() const;

    // The item whose whole name is shown over its neighbours: the one under
    // the pointer, else the current one when it is selected; invalid when
    // its name fits its label.
    QModelIndex wholeNameIndex() const;

    // A text shown across the view instead of its icons, e.g. why a folder
    // shows nothing; empty hides it. Drops still reach the view.
    void setNotice(const QString &text);
    QString notice() const;

    // A name is being edited in place.
    bool isEditing() const { return state() == EditingState; }

signals:
    // files were dropped on folder with modifiers held; globalPos is where.
    void filesDropped(const QStringList &files, const QString &folder,
        Qt::KeyboardModifiers modifiers, const QPoint &globalPos);
    // A drag offering files moves over the view and is accepted at pos.
    void dragAccepted(const QPoint &pos);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // Screen readers hear the items of the folder shown (see
    // folderviewaccessible.h), not the rows of the model's top level.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(
        const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // The view's options for painting index, placed on it.
    QStyleOptionViewItem itemOption(const QModelIndex &index) const;

    FileModel *m_model;
    ViewNotice *m_notice;
    std::unique_ptr<FileDropTarget> m_drops;
    QPersistentModelIndex m_hovered;
};

} // namespace panes

#endif
