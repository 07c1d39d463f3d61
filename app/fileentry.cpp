#include "fileentry.h"

#include "iconprovider.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

namespace panes {

QCollator naturalCollator()
{
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C
            ? QLocale(QLocale::English, QLocale::UnitedStates)
            : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

FileEntry readEntry(const QFileInfo &info, const QString &name, const IconProvider *icons,
    const QCollator &collator)
{
    FileEntry entry;
    entry.name = name;
    entry.nameKey = collator.sortKey(entry.name);
    entry.isDir = info.isDir();
    entry.size = entry.isDir ? 0 : info.size();
    const QDateTime modified = info.lastModified();
    entry.modifiedKnown = modified.isValid();
    entry.modifiedMs = entry.modifiedKnown ? modified.toMSecsSinceEpoch() : 0;
    // Writable as the user who runs the program may write it, as a rename
    // in place asks; the check of access() that QFileInfo makes too.
    entry.writable = ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) == 0;
    entry.icon = icons->icon(info, name);
    return entry;
}

} // namespace panes
