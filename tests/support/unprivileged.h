#ifndef DRAGNDROP_UNPRIVILEGED_H
#define DRAGNDROP_UNPRIVILEGED_H

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Whether permission bits take effect for this process: a 0555 folder refuses
// a new file. They do not for root (or with CAP_DAC_OVERRIDE), whatever the
// user id says, so the probe decides, not the id. Asked once per process.
inline bool permissionBitsTakeEffect()
{
    static const bool takeEffect = [] {
        QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/dragndrop-modes-XXXXXX";
        if (!::mkdtemp(folder.data()))
            return false;
        const QByteArray probe = folder + "/probe";
        ::chmod(folder.constData(), 0555);
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.constData());
        }
        ::chmod(folder.constData(), 0700);
        ::rmdir(folder.constData());
        return fd < 0;
    }();
    return takeEffect;
}

// A permission case run where permission bits do not take effect would pass
// or fail for the wrong reason. On a developer's machine it skips; in CI (the
// variable CI is set), where the suite runs unprivileged, it fails instead, so
// that no permission case goes unrun unnoticed.
#define REQUIRE_UNPRIVILEGED()                                                                     \
    do {                                                                                           \
        if (!permissionBitsTakeEffect()) {                                                         \
            if (!qEnvironmentVariableIsEmpty("CI"))                                                \
                QFAIL("permission bits do not take effect (root?), but CI must run this case");    \
            QSKIP("permission bits do not take effect; run as an unprivileged user");              \
        }                                                                                          \
    } while (false)

#endif
