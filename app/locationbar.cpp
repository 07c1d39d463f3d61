/*
 * Completes paths in a line edit in two separate ways: a popup that a file system model feeds
 * while the user types, and the Tab key, which event() catches to extend the text through
 * completePath. Since completePath lists the folder itself and does not ask the model,
 * setShowHidden has to tell both: the model's filter and m_showHidden, which is read at the next
 * Tab.
 */
#include "locationbar.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>

namespace panes {

QString completePath(const QString &text, bool withHidden)
{
    const int slash = int(text.lastIndexOf(QLatin1Char('/')));
    if (slash < 0)
        return text;
    // Cutting at a slash in first place would leave an empty name, which QDir takes for the
    // working directory, so the root is named outright.
    const QString folder = slash == 0 ? QStringLiteral("/") : text.left(slash);
    const QString typed = text.mid(slash + 1);
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (withHidden || typed.startsWith(QLatin1Char('.')))
        filters |= QDir::Hidden;
    QStringList fitting;
    const QStringList names = QDir(folder).entryList(filters, QDir::Name);
    for (const QString &name : names) {
        if (name.startsWith(typed))
            fitting << name;
    }
    if (fitting.isEmpty())
        return text;
    const QString head = text.left(slash + 1);
    if (fitting.size() == 1) {
        const QString only = fitting.first();
        const bool isFolder = QFileInfo(QDir(folder).filePath(only)).isDir();
        return head + only + (isFolder ? QStringLiteral("/") : QString());
    }
    // Shortens the first name by each of the others: with "re" typed, "report.txt" and "reports"
    // agree on six characters and give "report". As every name here begins with typed, the result
    // is never shorter than the text.
    QString common = fitting.first();
    for (const QString &name : std::as_const(fitting)) {
        int same = 0;
        while (same < common.size() && same < name.size() && common.at(same) == name.at(same))
            ++same;
        common.truncate(same);
    }
    return head + common;
}

LocationBar::LocationBar(QWidget *parent)
    : QLineEdit(parent)
    , m_completer(new QCompleter(this))
{
    auto *entries = new QFileSystemModel(m_completer);
    entries->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    // Only reads what the completer asks for, from the root on.
    entries->setRootPath(QString());
    m_completer->setModel(entries);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->popup()->setAccessibleName(tr("Completions of the location"));
    setCompleter(m_completer);
}

void LocationBar::setShowHidden(bool show)
{
    m_showHidden = show;
    auto *entries = static_cast<QFileSystemModel *>(m_completer->model());
    QDir::Filters filters = entries->filter();
    filters.setFlag(QDir::Hidden, show);
    entries->setFilter(filters);
}

bool LocationBar::event(QEvent *event)
{
    // Tab reaches event() before the focus moves on. On what the user typed
    // it completes instead, and moves on only when there is nothing to
    // complete; on the folder shown it moves on as everywhere.
    if (event->type() == QEvent::KeyPress && isModified()) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
            const QString completed = completePath(text(), m_showHidden);
            if (completed != text()) {
                m_completer->popup()->hide();
                setText(completed);
                // setText clears the modified flag. Without raising it again, the next Tab would
                // fail the isModified() test above and move the focus on after one completed
                // folder.
                setModified(true);
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

} // namespace panes
