#ifndef DRAGNDROP_UNPRIVILEGED_H
#define DRAGNDROP_UNPRIVILEGED_H

#include <QTest>

#include <unistd.h>

// Root ignores permission bits, so a permission case run as root would pass or
// fail for the wrong reason. A developer's root run skips such cases; CI (the
// variable CI is set) runs the suite unprivileged and never skips them.
#define REQUIRE_UNPRIVILEGED()                                                                     \
    do {                                                                                           \
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("CI"))                                 \
            QSKIP("permission bits do not apply to root; run as an unprivileged user");            \
    } while (false)

#endif
