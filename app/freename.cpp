#include "freename.h"

#include "renamedelegate.h"
#include "undocommands.h"

#include <QCoreApplication>
#include <QDir>

namespace panes {

namespace {
bool taken(const QString &folder, const QString &name)
{
    // lstat: a dangling link takes its name too.
    return Fingerprint::of(QDir(folder).filePath(name)).exists;
}
} // namespace

QString freeNumberedName(const QString &folder, const QString &base)
{
    QString name = base;
    for (int number = 2; taken(folder, name); ++number)
        name = QStringLiteral("%1 %2").arg(base).arg(number);
    return name;
}

QString freeCopyName(const QString &folder, const QString &name, bool isFolder)
{
    const int stem = editableStemLength(name, isFolder);
    const QString head = name.left(stem);
    const QString extension = name.mid(stem);
    QString candidate = QCoreApplication::translate("Duplicate", "%1 (copy)").arg(head) + extension;
    for (int number = 2; taken(folder, candidate); ++number)
        candidate = QCoreApplication::translate("Duplicate", "%1 (copy %2)").arg(head).arg(number)
            + extension;
    return candidate;
}

} // namespace panes
