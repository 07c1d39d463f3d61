#ifndef PANES_DETAILSVIEW_H
#define PANES_DETAILSVIEW_H

#include <QStringList>
#include <QTreeView>

#include <memory>

namespace panes {

class FileModel;

class FileDropTarget;
class ViewNotice;

// The details view of a pane: one row for each item of the folder, with
// its name, size, type and date of change; a click on a column's header
// sorts by that column, a second click the other way round. It shares the
// pane's model and selection with the icon view, and drags and drops files
// as that does.
class DetailsView : public QTreeView {
    Q_OBJECT
public:
    explicit DetailsView(FileModel *model, QWidget *parent = nullptr);
    ~DetailsView() override;

    QStringList selectedFiles() const;
    QModelIndex dropTarget() const;
    void setNotice(const QString &text);
    QString notice() const;
    // A name is being edited in place.
    bool isEditing() const { return state() == EditingState; }

signals:
    void filesDropped(const QStringList &files, const QString &folder,
        Qt::KeyboardModifiers modifiers, const QPoint &globalPos);

protected:
    // Screen readers hear the items of the folder shown (see
    // folderviewaccessible.h), as in the icon view.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(
        const QItemSelection &selected, const QItemSelection &deselected) override;
    void focusInEvent(QFocusEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FileModel *m_model;
    ViewNotice *m_notice;
    std::unique_ptr<FileDropTarget> m_drops;
};

} // namespace panes

#endif
