/*
 * Counts system calls through one perf event descriptor, which the object owns and closes. Opening
 * looks up the tracepoint's id in tracefs and creates the event disabled; starting zeroes and
 * enables it, and stopping disables it before reading the total. Starting and stopping rely on an
 * earlier open that succeeded.
 */
#include "syscalls.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace bench {

namespace {

// The id of the tracepoint, from wherever tracefs is mounted; -1 when absent.
long long tracepointId()
{
    for (const char *path : { "/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id" }) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const long long id = file.readAll().trimmed().toLongLong(&ok);
            // A file that opens but holds no number falls through to the next path.
            if (ok)
                return id;
        }
    }
    return -1;
}

} // namespace

SyscallCounter::~SyscallCounter()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool SyscallCounter::open(QString &error)
{
    const long long id = tracepointId();
    if (id < 0) {
        error = QStringLiteral("no raw_syscalls:sys_enter tracepoint (is tracefs mounted?)");
        return false;
    }
    perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.size = sizeof attr;
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.config = quint64(id);
    attr.disabled = 1;
    attr.inherit = 1; // threads and child processes started while counting
    // Pid 0 with cpu -1 follows the calling thread on whichever CPU it runs.
    m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    if (m_fd < 0) {
        error = QStringLiteral("perf_event_open: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

void SyscallCounter::start()
{
    ioctl(m_fd, PERF_EVENT_IOC_RESET, 0);
    ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
}

qint64 SyscallCounter::stop()
{
    ioctl(m_fd, PERF_EVENT_IOC_DISABLE, 0);
    quint64 count = 0;
    // With read_format left at 0, a read yields a single 64-bit count; any other length is
    // reported as failure.
    if (read(m_fd, &count, sizeof count) != sizeof count)
        return -1;
    return qint64(count);
}

} // namespace bench
