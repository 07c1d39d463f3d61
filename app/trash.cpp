#include "trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace panes {

namespace {

// True when path is a folder (not a link to one) on a mount of the FUSE
// driver of FAT, which empties a folder that is renamed, also into a trash:
// its files would be lost, not kept for a restore.
bool renamingEmptiesFolder(const QString &path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [FIELDS...] - TYPE SOURCE ...".
    const QByteArray device
        = QByteArray::number(major(status.st_dev)) + ':' + QByteArray::number(minor(status.st_dev));
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int separator = int(fields.indexOf("-"));
        if (fields.size() > 2 && fields.at(2) == device && separator > 0
            && separator + 1 < fields.size())
            return fields.at(separator + 1) == "fuse.fusefat";
    }
    return false;
}

} // namespace

QString moveToTrash(const QString &path, QString *error)
{
    if (renamingEmptiesFolder(path)) {
        *error = QCoreApplication::translate(
            "Trash", "The file system of %1 loses the content of a directory that is renamed.")
                     .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
        return QString();
    }
    // Where Qt cannot make the home trash it puts the item into "files"
    // relative to the working folder; the home trash must exist first.
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString home = dataHome + QStringLiteral("/Trash");
    if (dataHome.isEmpty() || !QDir().mkpath(home + QStringLiteral("/files"))
        || !QDir().mkpath(home + QStringLiteral("/info"))) {
        *error = QCoreApplication::translate("Trash", "There is no folder for the Trash (%1).")
                     .arg(QDir::toNativeSeparators(home));
        return QString();
    }
    // Qt tries one new name for the Trash's record after another for as long
    // as the record cannot be made, without end when the name is too long
    // for it: room is needed for ".trashinfo" and a "-NNNN" of a taken name.
    const int longestName = NAME_MAX - int(sizeof(".trashinfo") - 1) - 5;
    if (QFile::encodeName(QFileInfo(path).fileName()).size() > longestName) {
        *error = QCoreApplication::translate("Trash", "its name is too long for the Trash");
        return QString();
    }
    QFile file(path);
    if (!file.moveToTrash()) {
        *error = file.errorString();
        return QString();
    }
    // Now the path in the trash.
    const QString inTrash = file.fileName();
    if (QFileInfo(inTrash).isRelative()) {
        // Not a trash at all: put the item back.
        QString ignored;
        renameWithoutReplacing(inTrash, path, &ignored);
        QFile::remove(QStringLiteral("info/%1.trashinfo").arg(QFileInfo(inTrash).fileName()));
        *error = QCoreApplication::translate("Trash", "There is no folder for the Trash (%1).")
                     .arg(QDir::toNativeSeparators(home));
        return QString();
    }
    return inTrash;
}

bool renameWithoutReplacing(const QString &from, const QString &to, QString *error)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE)
        == 0)
        return true;
    int failure = errno;
    if (failure == EINVAL || failure == ENOSYS) {
        // A file system without the flag: look first, then rename.
        struct stat taken;
        if (::lstat(target.constData(), &taken) == 0)
            failure = EEXIST;
        else if (std::rename(source.constData(), target.constData()) == 0)
            return true;
        else
            failure = errno;
    }
    *error = failure == EEXIST ? QCoreApplication::translate("Trash", "%1 exists already.")
                                     .arg(QDir::toNativeSeparators(to))
                               : QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

bool restoreFromTrash(const QString &inTrash, const QString &original, QString *error)
{
    if (!renameWithoutReplacing(inTrash, original, error))
        return false;
    // The record lies in "info" beside the trash's "files" folder.
    const QFileInfo item(inTrash);
    QFile::remove(
        item.dir().absoluteFilePath(QStringLiteral("../info/%1.trashinfo").arg(item.fileName())));
    return true;
}

} // namespace panes
