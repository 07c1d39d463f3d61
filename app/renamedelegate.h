#ifndef PANES_RENAMEDELEGATE_H
#define PANES_RENAMEDELEGATE_H

#include <QStyledItemDelegate>

#include <QPointer>

class QLineEdit;

namespace panes {

class FileModel;

class OperationQueue;

// Why name cannot be the new name of an item in its folder (it is empty,
// "." or "..", or holds a "/" or a zero character), in words for the user;
// empty when it can.
QString renameProblem(const QString &name);

// How much of name the editor selects: the name without its extension
// ("report" of "report.txt", "backup" of "backup.tar.gz"), all of it for
// folders, names without a dot and names that begin with their only dot.
int editableStemLength(const QString &name, bool isFolder);

// Edits an icon's name in place and renames the file through the library,
// which reports what goes wrong; the model itself never renames anything.
// While the text is no plain name of one entry the editor says why, in its
// tooltip and description; Return then refuses it with a box and the editor
// stays open with the text for a correction. Escape or a click elsewhere
// ends such an edit without renaming.
class RenameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RenameDelegate(FileModel *model, QWidget *dialogParent);

    // Renames run through queue, behind the running operation; at once when
    // null.
    void setOperationQueue(OperationQueue *queue);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(
        QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

signals:
    // oldPath was renamed to newPath.
    void renamed(const QString &oldPath, const QString &newPath);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // Shows why the editor's text cannot be taken; true when it can.
    bool acceptable(QLineEdit *editor) const;
    // Says in the editor what is wrong with its text, or nothing.
    static void showProblem(QLineEdit *editor);

    FileModel *m_model;
    QWidget *m_dialogParent;
    QPointer<OperationQueue> m_queue;
    mutable bool m_refusing = false;
};

} // namespace panes

#endif
