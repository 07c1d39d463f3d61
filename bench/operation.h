#ifndef DRAGNDROP_BENCH_OPERATION_H
#define DRAGNDROP_BENCH_OPERATION_H

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

namespace bench {

// What a measured operation saw beyond the time of its whole call.
struct Measured {
    // The part that is timed when it is not the whole call (from a cancel to
    // the return, from a drop to the end of its copy); negative: the call.
    double seconds = -1.0;
    // Further figures, printed as "extra_NAME=value".
    QList<QPair<QByteArray, double>> extra;
};

// One operation of a child run, prepared before the measurement: returns
// what the call returned (or another check the parent validates).
using Operation = std::function<qint64(Measured &)>;

} // namespace bench

#endif
