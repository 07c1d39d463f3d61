#ifndef DRAGNDROP_WALKOBSERVER_H
#define DRAGNDROP_WALKOBSERVER_H

// Lets a test act at the moments of the library's tree walk (just before an
// entry is used, just before it is opened as a folder), for swaps made
// exactly where a hostile user would aim.

#include "filemanip_walk_p.h"

#include <QMetaType>

#include <functional>

using WalkHook = std::function<void(vo::filemanip_p::WalkMoment, int, const char *)>;

// The hook the walk calls; a test sets it and clears it in cleanup().
inline WalkHook &onWalk()
{
    static WalkHook hook;
    return hook;
}

inline void installWalkObserver()
{
    vo::filemanip_p::setWalkObserver(
        [](vo::filemanip_p::WalkMoment moment, int folder, const char *name) {
            if (onWalk())
                onWalk()(moment, folder, name);
        });
}

Q_DECLARE_METATYPE(vo::filemanip_p::WalkMoment)

#endif
