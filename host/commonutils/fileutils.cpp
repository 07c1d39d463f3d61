#include "fileutils.h"

#include <QFile>

#include <unistd.h>

namespace vo {

bool FileUtils::isWritable(QFileInfo info)
{
    info.refresh();
    if (!info.isDir())
        return false;
    // access() asks the kernel with the process's real credentials, which is
    // what creating an entry will meet; permission bits alone ignore ACLs and
    // read-only mounts.
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

} // namespace vo
