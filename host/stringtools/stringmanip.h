#ifndef VO_STRINGMANIP_H
#define VO_STRINGMANIP_H

#include "vo_stringtools_export.h"

#include <QString>

namespace vo {

class VO_STRINGTOOLS_EXPORT StringManip {
public:
    // The text that shows a path to the user: native separators, otherwise
    // unchanged. With shorten true a text longer than 60 characters becomes
    // "..." followed by its last 57 characters, for labels and lists.
    static QString formatPath(const QString &path, bool shorten);
};

} // namespace vo

#endif
