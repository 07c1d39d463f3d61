/*
 * Runs a child process to its end and gathers its running time, peak memory, exit status and, on
 * request, its standard output. The arguments are encoded first, then the child is spawned, its
 * pipe is drained to the end, and only then is it reaped with wait4, which supplies the memory
 * figure. A failed pipe, spawn or wait returns early with a message in error.
 */
#include "spawn.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace bench {

namespace {

QString describeStatus(int status)
{
    if (WIFEXITED(status))
        return QStringLiteral("exit code %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return QStringLiteral("signal %1").arg(WTERMSIG(status));
    return QStringLiteral("status %1").arg(status);
}

} // namespace

SpawnResult spawnAndWait(const QStringList &argv, bool captureOutput)
{
    SpawnResult result;
    // Owns the encoded bytes that the pointers below refer to, so it must outlive the spawn and
    // stay unchanged once they are taken.
    std::vector<QByteArray> storage;
    storage.reserve(std::size_t(argv.size()));
    for (const QString &argument : argv)
        storage.push_back(QFile::encodeName(argument));
    std::vector<char *> pointers;
    for (QByteArray &argument : storage)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    int pipeFds[2] = { -1, -1 };
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

    QElapsedTimer timer;
    timer.start();
    pid_t pid = -1;
    const int spawnError
        = posix_spawnp(&pid, pointers.front(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    if (captureOutput)
        close(pipeFds[1]);
    if (spawnError != 0) {
        if (captureOutput)
            close(pipeFds[0]);
        result.error = QStringLiteral("cannot start %1: %2")
                           .arg(argv.value(0), QString::fromLocal8Bit(strerror(spawnError)));
        return result;
    }
    result.started = true;

    // Drained before the wait: a child that fills the pipe would block on writing and never exit.
    if (captureOutput) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got > 0)
                result.output.append(buffer, int(got));
            else if (got == 0 || errno != EINTR)
                break;
        }
        close(pipeFds[0]);
    }

    int status = 0;
    struct rusage usage;
    memset(&usage, 0, sizeof usage);
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            result.error = QStringLiteral("wait4: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return result;
        }
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    result.maxRssKib = usage.ru_maxrss;
    // A child killed by signal 9 gives -1 here and "signal 9" in error; one that exits with 2
    // gives 2 and "exit code 2".
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.exitCode != 0)
        result.error
            = QStringLiteral("%1 ended with %2").arg(argv.value(0), describeStatus(status));
    return result;
}

} // namespace bench
