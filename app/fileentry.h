#ifndef PANES_FILEENTRY_H
#define PANES_FILEENTRY_H

#include <QCollator>
#include <QCollatorSortKey>
#include <QIcon>
#include <QString>

#include <optional>

class QFileInfo;

namespace panes {

class IconProvider;

// What a pane shows of one entry of its folder: read once, on the folder
// feed's listing thread, so that the model never asks the file system or
// the MIME database on the GUI thread to show or sort a row.
struct FileEntry {
    QString name;
    // The name's key under naturalCollator(): comparing two keys costs a
    // comparison of bytes, not a collation.
    std::optional<QCollatorSortKey> nameKey;
    QIcon icon;
    QString type;
    // 0 for folders. What a link points to counts, as for QFileInfo.
    qint64 size = 0;
    qint64 modifiedMs = 0;
    bool modifiedKnown = false;
    bool isDir = false;
    bool writable = false;
};

// Compares names in natural order (f2 before f10, case aside) under every
// locale: under the C locale (a machine without a language set) that of
// English, whose collation orders numbers by value. One for each thread.
QCollator naturalCollator();

// The entry as info tells it (a link counts as what it points to), its icon
// from icons and its key from collator; its type is left empty, for
// icons->type(info). name is info's file name: the entry and the caches of
// names share that string. Reads the file's status; may run on any thread.
FileEntry readEntry(const QFileInfo &info, const QString &name, const IconProvider *icons,
    const QCollator &collator);

} // namespace panes

#endif
