#ifndef VO_FILEUTILS_H
#define VO_FILEUTILS_H

#include "vo_commonutils_export.h"

#include <QFileInfo>

namespace vo {

class VO_COMMONUTILS_EXPORT FileUtils {
public:
    // True for an existing folder in which this process may create entries
    // (write and search permission); false for a missing path and for
    // anything that is not a folder.
    static bool isWritable(QFileInfo info);
};

} // namespace vo

#endif
