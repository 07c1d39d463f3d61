#include "renamedelegate.h"

#include "filemanip.h"
#include "filemodel.h"
#include "operationqueue.h"

#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

namespace panes {

QString renameProblem(const QString &name)
{
    if (name.isEmpty())
        return RenameDelegate::tr("A name cannot be empty.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return RenameDelegate::tr("\"%1\" is not a name a file or folder can have.").arg(name);
    if (name.contains(QLatin1Char('/')))
        return RenameDelegate::tr("A name cannot contain \"/\": renaming does not move an item "
                                  "into another folder.");
    if (name.contains(QChar(0)))
        return RenameDelegate::tr("A name cannot contain a zero character.");
    return QString();
}

int editableStemLength(const QString &name, bool isFolder)
{
    if (isFolder)
        return int(name.size());
    int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot <= 0)
        return int(name.size());
    // A compressed archive keeps both parts of its extension.
    const int inner = int(name.lastIndexOf(QLatin1Char('.'), dot - 1));
    if (inner > 0
        && name.mid(inner, dot - inner).compare(QLatin1String(".tar"), Qt::CaseInsensitive) == 0)
        dot = inner;
    return dot;
}

RenameDelegate::RenameDelegate(FileModel *model, QWidget *dialogParent)
    : QStyledItemDelegate(dialogParent)
    , m_model(model)
    , m_dialogParent(dialogParent)
{
}

void RenameDelegate::setOperationQueue(OperationQueue *queue)
{
    m_queue = queue;
}

QWidget *RenameDelegate::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setAccessibleName(tr("New name"));
        connect(line, &QLineEdit::textEdited, line, [line]() { showProblem(line); });
    }
    return editor;
}

void RenameDelegate::showProblem(QLineEdit *editor)
{
    const QString problem = renameProblem(editor->text());
    editor->setToolTip(problem);
    editor->setAccessibleDescription(problem);
    // The text turns red while it cannot be taken.
    QPalette colours = editor->parentWidget() ? editor->parentWidget()->palette() : QPalette();
    if (!problem.isEmpty())
        colours.setColor(QPalette::Text, QColor(Qt::red).darker(130));
    editor->setPalette(colours);
    if (problem.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(editor->mapToGlobal(QPoint(0, editor->height())), problem, editor);
}

void RenameDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The view hands the model's data again whenever the entry changes on
    // disk; what the user is typing stays.
    const char *const filled = "panesNameFilled";
    if (line->property(filled).toBool())
        return;
    line->setProperty(filled, true);
    QStyledItemDelegate::setEditorData(editor, index);
    // The view selects the whole text once the editor is open; the stem is
    // selected after it.
    const int stem = editableStemLength(line->text(), m_model->isDir(index));
    QPointer<QLineEdit> guarded(line);
    QTimer::singleShot(0, line, [guarded, stem]() {
        if (guarded)
            guarded->setSelection(0, stem);
    });
}

bool RenameDelegate::acceptable(QLineEdit *editor) const
{
    const QString problem = renameProblem(editor->text());
    if (problem.isEmpty())
        return true;
    // The box takes the focus; the editor must not commit or close meanwhile.
    m_refusing = true;
    QMessageBox::warning(m_dialogParent, tr("Rename"), problem);
    m_refusing = false;
    editor->setFocus();
    return false;
}

bool RenameDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *line = qobject_cast<QLineEdit *>(object);
    if (line && event->type() == QEvent::FocusOut) {
        // The box of a refusal has the focus meanwhile.
        if (m_refusing)
            return true;
        // A click elsewhere ends an edit that cannot be taken without
        // renaming, and without a box that would take the next clicks.
        if (!renameProblem(line->text()).isEmpty()) {
            QToolTip::hideText();
            emit closeEditor(line, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    if (line && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool commits = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab
            || key == Qt::Key_Backtab;
        if (commits && !acceptable(line))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void RenameDelegate::setModelData(
    QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (!line)
        return;
    const QString newName = line->text();
    const QString oldPath = m_model->filePath(index);
    if (newName == m_model->fileName(index))
        return;
    QWidget *parent = m_dialogParent;
    // The keys that commit refuse such a name and the focus leaving reverts
    // it; whatever else commits, nothing is renamed.
    if (!renameProblem(newName).isEmpty())
        return;
    const QString newPath = QFileInfo(oldPath).path() + QLatin1Char('/') + newName;
    // After the editor has closed: a box shown while it commits would take
    // its focus and make it commit a second time.
    QPointer<const RenameDelegate> self(this);
    const QString description
        = tr("Rename of \"%1\" to \"%2\"").arg(m_model->fileName(index), newName);
    QTimer::singleShot(0, parent, [self, oldPath, newPath, parent, description]() {
        const QPointer<QWidget> guardedParent(parent);
        const auto rename = [self, oldPath, newPath, guardedParent]() {
            // The pane went while the rename waited.
            if (!guardedParent)
                return;
            if (vo::FileManip::rename(oldPath, newPath, guardedParent) && self)
                emit const_cast<RenameDelegate *>(self.data())->renamed(oldPath, newPath);
        };
        // Behind the running operation: a rename inside a copy's wait would
        // rename what the copy is reading or writing.
        if (self && self->m_queue)
            self->m_queue->run(description, rename);
        else
            rename();
    });
}

} // namespace panes
