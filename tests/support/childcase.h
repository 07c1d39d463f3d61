#ifndef DRAGNDROP_CHILDCASE_H
#define DRAGNDROP_CHILDCASE_H

// Runs the current case, with its row, again in a child process: for cases
// that change what a process cannot take back (its mounts, its limits).

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

// Starts the test program with the case, through wrapper (a program and
// its arguments, before the test program's path) when one is given, with
// variable set in the environment, and checks that the case passed there.
// A wrapper that cannot be started skips the case on a developer's machine
// and fails it in CI.
inline void runCaseInChild(QStringList wrapper, const char *variable)
{
    QString testCase = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        testCase += QLatin1Char(':') + QString::fromLatin1(QTest::currentDataTag());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    wrapper << QCoreApplication::applicationFilePath() << testCase;
    child.start(wrapper.takeFirst(), wrapper);
    if (!child.waitForStarted() && qEnvironmentVariableIsEmpty("CI"))
        QSKIP("the child's program is not available");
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

#endif
