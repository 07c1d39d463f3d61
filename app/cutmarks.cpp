/*
 * Keeps a set of the cut paths in step with the clipboard, rebuilt whenever its data changes and
 * once at construction for what it already holds.
 */
#include "cutmarks.h"

#include "clipboardformats.h"
#include "droppedfiles.h"

#include <QApplication>
#include <QClipboard>

namespace panes {

CutMarks::CutMarks(QObject *parent)
    : QObject(parent)
{
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CutMarks::readClipboard);
    readClipboard();
}

void CutMarks::readClipboard()
{
    const QMimeData *content = QApplication::clipboard()->mimeData();
    QSet<QString> cut;
    if (content && isCutSelection(content)) {
        for (const QString &file : droppedFiles(content))
            cut.insert(file);
    }
    // Copying text while nothing is cut leaves the set empty, so no signal goes out.
    if (cut == m_cut)
        return;
    m_cut = cut;
    emit changed();
}

} // namespace panes
