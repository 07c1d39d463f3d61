#ifndef DRAGNDROP_MOUNTNAMESPACE_H
#define DRAGNDROP_MOUNTNAMESPACE_H

// Cases that mount need a private mount namespace: the test runs the case
// again in a child of its own under unshare, as root of a user namespace,
// and the child makes the mounts there.

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

constexpr char mountNamespaceVariable[] = "DND_MOUNT_NAMESPACE_CHILD";

// Runs the current case, with its row, in the child and checks that it
// passed there.
inline void runInMountNamespace()
{
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(mountNamespaceVariable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("unshare"),
        { QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
            QCoreApplication::applicationFilePath(), testCase });
    if (!child.waitForStarted() && qEnvironmentVariableIsEmpty("CI"))
        QSKIP("unshare is not available");
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    QVERIFY2(
        child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    const QByteArray passed = "::" + QByteArray(QTest::currentTestFunction()) + '(';
    bool passedThere = false;
    for (const QByteArray &line : output.split('\n'))
        passedThere = passedThere || (line.startsWith("PASS   : ") && line.contains(passed));
    QVERIFY2(passedThere, output.constData());
}

// In the test process: runs the case in the child and ends it here. In the
// child: goes on with the case.
#define RUN_IN_MOUNT_NAMESPACE()                                                                   \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty(mountNamespaceVariable)) {                                 \
            runInMountNamespace();                                                                 \
            return;                                                                                \
        }                                                                                          \
    } while (false)

#endif
