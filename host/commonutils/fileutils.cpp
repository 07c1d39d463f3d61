#include "fileutils.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace vo {

bool FileUtils::isWritable(QFileInfo info)
{
    info.refresh();
    if (!info.isDir())
        return false;
    // Ask the kernel with the effective credentials, which are the ones that
    // creating an entry meets; permission bits alone ignore ACLs, read-only
    // mounts and root's override.
    return ::faccessat(AT_FDCWD, QFile::encodeName(info.absoluteFilePath()).constData(),
               W_OK | X_OK, AT_EACCESS)
        == 0;
}

} // namespace vo
