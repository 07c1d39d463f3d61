#ifndef DRAGNDROP_BENCH_SYSCALLS_H
#define DRAGNDROP_BENCH_SYSCALLS_H

#include <QString>

namespace bench {

// Counts the system calls that this process and the processes and threads it
// starts while counting make, with the kernel's raw_syscalls:sys_enter
// tracepoint (perf_event_open; needs root or a permissive
// perf_event_paranoid, and tracefs mounted). The counts of a child are added
// when it ends.
class SyscallCounter {
public:
    SyscallCounter() = default;
    ~SyscallCounter();
    SyscallCounter(const SyscallCounter &) = delete;
    SyscallCounter &operator=(const SyscallCounter &) = delete;

    // Opens the counter, stopped at 0. False with a message when the kernel
    // refuses it.
    bool open(QString &error);
    void start();
    // Stops and returns the count since start(), -1 when it cannot be read.
    qint64 stop();

private:
    int m_fd = -1;
};

} // namespace bench

#endif
