#ifndef DRAGNDROP_DESCRIPTORLIMIT_H
#define DRAGNDROP_DESCRIPTORLIMIT_H

// Cases under a low limit of open files: the test runs the case again in a
// child of its own, which lowers its limit and goes on with the case. The
// soft limit is lowered, which is the one that counts for opening; the hard
// one stays, so that the case can raise the soft one again for its checks.

#include "childcase.h"

#include <sys/resource.h>

constexpr char descriptorLimitVariable[] = "DND_DESCRIPTOR_LIMIT_CHILD";

// Sets the soft limit of open files: most, or the hard limit when most is 0.
inline bool setDescriptorLimit(int most)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    limit.rlim_cur = most > 0 ? rlim_t(most) : limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Gives the case back the limit it started with.
inline void raiseDescriptorLimit()
{
    QVERIFY(setDescriptorLimit(0));
}

#define RUN_UNDER_DESCRIPTOR_LIMIT(most)                                                           \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty(descriptorLimitVariable)) {                                \
            runCaseInChild({}, descriptorLimitVariable);                                           \
            return;                                                                                \
        }                                                                                          \
        QVERIFY(setDescriptorLimit(most));                                                         \
    } while (false)

#endif
