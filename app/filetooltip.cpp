/*
 * Composes an item's tooltip from the values its caller passes. fileToolTip() takes the name
 * through displayedName() before joining its lines, so a line feed in a name adds no line, and
 * gets a file's type text through mimeTypeByName().
 */
#include "filetooltip.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QMimeDatabase>
#include <QStringList>

namespace panes {

QMimeType mimeTypeByName(const QString &fileName)
{
    return QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

QString displayedName(const QString &name)
{
    QString shown = name;
    // The item delegates hand a line feed on as a line separator.
    for (QChar &c : shown) {
        // One character replaces one, so the length stays: a, line feed, b comes out as a, U+FFFD,
        // b.
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QChar::ReplacementCharacter;
    }
    return shown;
}

QString fileToolTip(const QString &name, bool isFolder, qint64 size, const QDateTime &modified)
{
    const QLocale locale;
    QStringList lines { displayedName(name) };
    if (!isFolder)
        lines << QCoreApplication::translate("FileToolTip", "Size: %1")
                     .arg(locale.formattedDataSize(size));
    // The name of a folder is not looked up, so a folder called photos.zip is still shown as a
    // folder.
    const QString type = isFolder ? QCoreApplication::translate("FileToolTip", "Folder")
                                  : mimeTypeByName(name).comment();
    lines << QCoreApplication::translate("FileToolTip", "Type: %1").arg(type);
    lines << QCoreApplication::translate("FileToolTip", "Modified: %1")
                 .arg(locale.toString(modified, QLocale::ShortFormat));
    return lines.join(QLatin1Char('\n'));
}

} // namespace panes
