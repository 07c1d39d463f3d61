#include "renamedelegate.h"

#include "filemanip.h"

#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTimer>

namespace panes {

RenameDelegate::RenameDelegate(QFileSystemModel *model, QWidget *dialogParent)
    : QStyledItemDelegate(dialogParent)
    , m_model(model)
    , m_dialogParent(dialogParent)
{
}

void RenameDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    const QString newName = line->text();
    const QString oldPath = m_model->filePath(index);
    if (newName.isEmpty() || newName == m_model->fileName(index))
        return;
    const QString newPath = QFileInfo(oldPath).path() + QLatin1Char('/') + newName;
    // After the editor has closed: a box shown while it commits would take
    // its focus and make it commit a second time.
    QWidget *parent = m_dialogParent;
    QTimer::singleShot(0, parent,
        [oldPath, newPath, parent]() { vo::FileManip::rename(oldPath, newPath, parent); });
}

} // namespace panes
