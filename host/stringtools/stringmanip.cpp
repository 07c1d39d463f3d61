/*
 * Makes a path's display text, dropping the front of long paths.
 */
#include "stringmanip.h"

#include <QDir>

namespace vo {

QString StringManip::formatPath(const QString &path, bool shorten)
{
    constexpr int maxLength = 60;
    constexpr int keptTail = maxLength - 3;
    const QString native = QDir::toNativeSeparators(path);
    // A text of 61 characters loses its first 4 and becomes 60.
    if (shorten && native.size() > maxLength)
        return QLatin1String("...") + native.right(keptTail);
    return native;
}

} // namespace vo
