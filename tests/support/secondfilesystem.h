#ifndef DRAGNDROP_SECONDFILESYSTEM_H
#define DRAGNDROP_SECONDFILESYSTEM_H

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// The folder in which the cases that need a second file system make their
// scratch folders: /dev/shm, a tmpfs on Linux, when it lies on another file
// system than the temporary folder and this process may write there; else an
// empty string.
inline QString secondFileSystem()
{
    const QString candidate = QStringLiteral("/dev/shm");
    struct stat there, temp;
    if (::stat(QFile::encodeName(candidate).constData(), &there) != 0
        || ::stat(QFile::encodeName(QDir::tempPath()).constData(), &temp) != 0
        || there.st_dev == temp.st_dev
        || ::access(QFile::encodeName(candidate).constData(), W_OK | X_OK) != 0)
        return QString();
    return candidate;
}

// Puts secondFileSystem() into variable, or skips the case where there is
// none; in CI (the variable CI is set) it fails instead.
#define REQUIRE_SECOND_FILE_SYSTEM(variable)                                                       \
    const QString variable = secondFileSystem();                                                   \
    do {                                                                                           \
        if (variable.isEmpty()) {                                                                  \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                QFAIL("no second file system at /dev/shm, but CI must run this case");             \
            QSKIP("no second file system at /dev/shm (writable, beside the temporary folder)");    \
        }                                                                                          \
    } while (false)

#endif
