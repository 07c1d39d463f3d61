#ifndef DRAGNDROP_MOUNTNAMESPACE_H
#define DRAGNDROP_MOUNTNAMESPACE_H

// Cases that mount need a private mount namespace: the test runs the case
// again in a child of its own under unshare, as root of a user namespace,
// and the child makes the mounts there.

#include "childcase.h"

constexpr char mountNamespaceVariable[] = "DND_MOUNT_NAMESPACE_CHILD";

// In the test process: runs the case in the child and ends it here. In the
// child: goes on with the case.
#define RUN_IN_MOUNT_NAMESPACE()                                                                   \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty(mountNamespaceVariable)) {                                 \
            runCaseInChild({ QStringLiteral("unshare"), QStringLiteral("--user"),                  \
                               QStringLiteral("--map-root-user"), QStringLiteral("--mount") },     \
                mountNamespaceVariable);                                                           \
            return;                                                                                \
        }                                                                                          \
    } while (false)

#endif
