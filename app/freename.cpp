#include "freename.h"

#include "renamedelegate.h"
#include "undocommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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
    const QString extension = name.mid(stem);
    // One name holds 255 bytes at most (NAME_MAX on Linux): a long name
    // gives up the end of its stem, never its extension or the "(copy)".
    auto copyName = [&](int number) {
        QString head = name.left(stem);
        for (;;) {
            const QString candidate
                = (number == 1 ? QCoreApplication::translate("Duplicate", "%1 (copy)").arg(head)
                               : QCoreApplication::translate("Duplicate", "%1 (copy %2)")
                                     .arg(head)
                                     .arg(number))
                + extension;
            if (QFile::encodeName(candidate).size() <= 255 || head.isEmpty())
                return candidate;
            head.chop(head.size() > 1 && head.at(head.size() - 1).isLowSurrogate() ? 2 : 1);
        }
    };
    QString candidate = copyName(1);
    for (int number = 2; taken(folder, candidate); ++number)
        candidate = copyName(number);
    return candidate;
}

} // namespace panes
