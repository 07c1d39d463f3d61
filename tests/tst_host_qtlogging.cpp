// The host logger's sink into Qt's logging: every record reaches the category
// named after its logger at the matching message type, with its source
// location; category rules silence it; installed, it replaces the line sink.

#include "logger.h"
#include "qtlogsink.h"

#include <QApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QTest>

#include <utility>

using namespace vo;

namespace {

// Sends logger records through the Qt sink in two set-ups. In the test process, init() makes
// capture() Qt's message handler and adds the sink, so what writeRecord() logs ends up in the
// shared list received, which the tests then compare. In the other set-up, a test starts this same
// executable with the probe variable set; main() then branches to runInstallProbe(), and the
// parent reads the child's standard error. Handler, sink and filter rules are process-wide state,
// so cleanup() has to undo what init() and the tests set.
struct Message {
    QtMsgType type;
    QString category;
    QString text;
    QString file;
    int line;
    QString function;
};

// At file scope because Qt takes the handler as a plain function pointer, which carries no object
// to store into.
QList<Message> received;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The context holds bare char pointers, so the strings are copied to outlive the call.
    received.append({ type, QString::fromUtf8(context.category), text,
        QString::fromUtf8(context.file), context.line, QString::fromUtf8(context.function) });
}

const LocationInfo location { "libdragndrop/filemanip_copy.cpp",
    "static bool vo::FileManip::copyFileToFile(const QString&, const QString&, QWidget*, "
    "QProgressDialog*, bool, bool)",
    42 };

// The details hold "%" and "%s": they must reach Qt as text, not as a format.
void writeRecord(const QString &loggerName, const LogLevel &level)
{
    // Identifier and text go in separately; the tests expect them joined as "FILEMANIP_COPYFAILED:
    // Copy failed. ...".
    Logger::logger(loggerName)
        .forceLog(level, LogOrigin::Library, QStringLiteral("FILEMANIP_COPYFAILED"),
            QStringLiteral("Copy failed. Cannot read file /tmp/50% a%sb/\u00e9.txt."), location);
}

// Started with this variable, the test program installs the sink as the
// application does, writes one warning record and exits, before QtTest puts
// its own message handler in place of Qt's default one.
const char installProbeVariable[] = "DRAGNDROP_QTLOG_PROBE";

int runInstallProbe(int argc, char **argv)
{
    // A core application needs no platform plugin, which matters because main() branches here
    // before it sets QT_QPA_PLATFORM.
    QCoreApplication app(argc, argv);
    QtLogSink::install();
    writeRecord(QStringLiteral("dragndrop.filemanip"), LogLevel::getWarning());
    return 0;
}

} // namespace

class TestHostQtLogging : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void forwardsEveryLevel_data();
    void forwardsEveryLevel();
    void categoryIsNamedAfterTheLogger();
    void rulesDecide_data();
    void rulesDecide();
    void installedInPlaceOfTheLineSink_data();
    void installedInPlaceOfTheLineSink();

private:
    int m_sinkId = -1;
    QtMessageHandler m_previousHandler = nullptr;
};

void TestHostQtLogging::initTestCase()
{
    // Done once for the whole run, so the sink that init() adds is not joined by the default one.
    Logger::removeSink(Logger::defaultSinkId);
}

void TestHostQtLogging::init()
{
    received.clear();
    // QtTest has its own handler in place by now; it is kept so that cleanup() can give it back.
    m_previousHandler = qInstallMessageHandler(capture);
    m_sinkId = Logger::addSink(&QtLogSink::forward);
}

// QtTest calls this after each data row, even one whose comparison failed, so no row inherits the
// sink, handler or rules of the one before.
void TestHostQtLogging::cleanup()
{
    Logger::removeSink(m_sinkId);
    qInstallMessageHandler(m_previousHandler);
    QLoggingCategory::setFilterRules(QString());
}

void TestHostQtLogging::forwardsEveryLevel_data()
{
    // Counts from 1 and picks from the array in forwardsEveryLevel(): the row "warning" holds 2
    // and so takes levels[1]. Rows and array must keep the same order.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");

    QTest::newRow("error") << 1 << int(QtCriticalMsg);
    QTest::newRow("warning") << 2 << int(QtWarningMsg);
    QTest::newRow("info") << 3 << int(QtInfoMsg);
    QTest::newRow("debug") << 4 << int(QtDebugMsg);
}

void TestHostQtLogging::forwardsEveryLevel()
{
    QFETCH(int, level);
    QFETCH(int, type);
    const LogLevel *levels[] = { &LogLevel::getError(), &LogLevel::getWarning(),
        &LogLevel::getInfo(), &LogLevel::getDebug() };

    writeRecord(QStringLiteral("dragndrop.filemanip"), *levels[level - 1]);

    // Must come before first(), which needs a non-empty list; a failed QCOMPARE leaves the
    // function.
    QCOMPARE(received.size(), 1);
    const Message &message = received.first();
    QCOMPARE(int(message.type), type);
    QCOMPARE(message.category, QStringLiteral("dragndrop.filemanip"));
    QCOMPARE(message.text,
        QStringLiteral(
            "FILEMANIP_COPYFAILED: Copy failed. Cannot read file /tmp/50% a%sb/\u00e9.txt."));
    QCOMPARE(message.file, QStringLiteral("libdragndrop/filemanip_copy.cpp"));
    QCOMPARE(message.line, 42);
    QCOMPARE(message.function, QString::fromUtf8(location.function));
}

void TestHostQtLogging::categoryIsNamedAfterTheLogger()
{
    writeRecord(QStringLiteral("host.other"), LogLevel::getWarning());
    writeRecord(QStringLiteral("dragndrop.filemanip"), LogLevel::getWarning());

    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).category, QStringLiteral("host.other"));
    QCOMPARE(received.at(1).category, QStringLiteral("dragndrop.filemanip"));
    // Compares addresses: two equal names held in separate strings must give the same category
    // object.
    QCOMPARE(&QtLogSink::category(QStringLiteral("host.other")),
        &QtLogSink::category(QStringLiteral("host.") + QStringLiteral("other")));
}

void TestHostQtLogging::rulesDecide_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QList<int>>("delivered");

    // In the order in which rulesDecide() writes the levels, since the lists are compared element
    // by element.
    const QList<int> all { QtCriticalMsg, QtWarningMsg, QtInfoMsg, QtDebugMsg };
    QTest::newRow("no rules") << QString() << all;
    QTest::newRow("all of dragndrop off") << QStringLiteral("dragndrop.*=false") << QList<int>();
    QTest::newRow("the library's warnings off") << QStringLiteral(
        "dragndrop.filemanip.warning=false") << QList<int> { QtCriticalMsg, QtInfoMsg, QtDebugMsg };
    QTest::newRow("debug off everywhere")
        << QStringLiteral("*.debug=false") << QList<int> { QtCriticalMsg, QtWarningMsg, QtInfoMsg };
    QTest::newRow("another category off") << QStringLiteral("dragndrop.other=false") << all;
}

void TestHostQtLogging::rulesDecide()
{
    QFETCH(QString, rules);
    QFETCH(QList<int>, delivered);

    // Qt applies new rules to categories that already exist, so it does not matter that an earlier
    // test may have used this one.
    QLoggingCategory::setFilterRules(rules);
    for (const LogLevel *level : { &LogLevel::getError(), &LogLevel::getWarning(),
             &LogLevel::getInfo(), &LogLevel::getDebug() })
        writeRecord(QStringLiteral("dragndrop.filemanip"), *level);

    QList<int> types;
    for (const Message &message : std::as_const(received))
        types.append(int(message.type));
    QCOMPARE(types, delivered);
}

void TestHostQtLogging::installedInPlaceOfTheLineSink_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("standardError");

    QTest::newRow("no rules") << QString()
                              << QByteArray(
                                     "dragndrop.filemanip|warning|FILEMANIP_COPYFAILED: "
                                     "Copy failed. Cannot read file /tmp/50% a%sb/\xc3\xa9.txt."
                                     "|libdragndrop/filemanip_copy.cpp:42\n");
    QTest::newRow("silenced by QT_LOGGING_RULES")
        << QStringLiteral("dragndrop.*=false") << QByteArray();
}

// The application's set-up in a child process: Qt's default message handler
// writes the one line on standard error; the logger's own line sink is gone.
void TestHostQtLogging::installedInPlaceOfTheLineSink()
{
    QFETCH(QString, rules);
    QFETCH(QByteArray, standardError);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(installProbeVariable), QStringLiteral("1"));
    // Fixes the layout of the child's output, so that the expected line can be compared byte for
    // byte.
    environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"),
        QStringLiteral("%{category}|%{type}|%{message}|%{file}:%{line}"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // A rule inherited from the caller's shell could silence the record in the "no rules" row.
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!rules.isEmpty())
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // Qt may add notes of its own (a missing XDG_RUNTIME_DIR); only the
    // record's lines count.
    QByteArray recordLines;
    // split() takes the line feeds away, so each kept line gets its own back. A second line with
    // the identifier would be kept too and fail the comparison.
    for (const QByteArray &line : child.readAllStandardError().split('\n')) {
        if (line.contains("FILEMANIP_COPYFAILED"))
            recordLines += line + '\n';
    }
    QCOMPARE(recordLines, standardError);
}

int main(int argc, char **argv)
{
    // Comes before QApplication is made, as the probe creates its own application object and a
    // process may have only one.
    if (qEnvironmentVariableIsSet(installProbeVariable))
        return runInstallProbe(argc, argv);
    // Lets the tests run without a display, while a platform chosen by the caller stays.
    // QApplication reads the variable when constructed, so it must be set first.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    TestHostQtLogging test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_host_qtlogging.moc"
