#ifndef DRAGNDROP_REALFILESYSTEMS_H
#define DRAGNDROP_REALFILESYSTEMS_H

#include <QString>
#include <QStringList>
#include <QTest>

// The file systems that people copy to besides ext4 and tmpfs: USB sticks and
// cards (FAT, exFAT, NTFS, through their FUSE drivers here) and the desktops'
// xfs and btrfs. scripts/filesystems.sh mounts one image of each, as root,
// and names them in DRAGNDROP_TEST_FILESYSTEMS ("fat=/mnt/fat:xfs=/mnt/xfs");
// scripts/test.sh does that before the suites run. Beside them, "sharedfat"
// is a FAT stick mounted for every user (its files belong to root, writable
// by all), where the running user's overwrites are written in place.

// The names of the file systems that the tables run on, one row each.
inline QStringList realFileSystemNames()
{
    return { QStringLiteral("xfs"), QStringLiteral("btrfs"), QStringLiteral("fat"),
        QStringLiteral("exfat"), QStringLiteral("ntfs") };
}

// The root of the mount of the file system name, or an empty string when
// none was handed to the suite.
inline QString realFileSystemRoot(const QString &name)
{
    const QString mounts = qEnvironmentVariable("DRAGNDROP_TEST_FILESYSTEMS");
    for (const QString &mount : mounts.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const int equals = mount.indexOf(QLatin1Char('='));
        if (equals > 0 && mount.left(equals) == name)
            return mount.mid(equals + 1);
    }
    return QString();
}

// Puts the root of the mount of the file system name (a QString) into
// variable, or skips the case where there is none; in CI (the variable CI is
// set) it fails instead. Each case makes its own scratch folder inside the
// root, since the suites run in parallel.
#define REQUIRE_REAL_FILE_SYSTEM(variable, name)                                                   \
    const QString variable = realFileSystemRoot(name);                                             \
    do {                                                                                           \
        if (variable.isEmpty()) {                                                                  \
            const QByteArray reason = "no " + QString(name).toUtf8()                               \
                + " mount (as root: scripts/filesystems.sh mount DIR USER, then export the "      \
                  "DRAGNDROP_TEST_FILESYSTEMS line it prints)";                                    \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                QFAIL(reason.constData());                                                         \
            QSKIP(reason.constData());                                                             \
        }                                                                                          \
    } while (false)

#endif
