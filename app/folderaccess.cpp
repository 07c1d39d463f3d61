#include "folderaccess.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <unistd.h>

namespace panes {

QString folderUnreadableText(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    int error = 0;
    if (DIR *folder = ::opendir(encoded.constData())) {
        ::closedir(folder);
        // Listing works without search permission, but nothing listed could
        // be looked at: the model would show an empty folder.
        if (::access(encoded.constData(), X_OK) != 0)
            error = errno;
    } else {
        error = errno;
    }
    if (error == 0)
        return QString();
    if (error == EACCES || error == EPERM)
        return QCoreApplication::translate("IconPane",
            "You are not allowed to read this folder, so what it holds cannot be shown.");
    return QCoreApplication::translate("IconPane", "This folder cannot be read: %1")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace panes
