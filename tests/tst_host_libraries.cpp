// The four host libraries as the file operations rely on them: loggers and
// sinks, the displayed path, folder writability and the informative warning.

#include "fileutils.h"
#include "logger.h"
#include "stringmanip.h"
#include "wmsgboxinformative.h"

#include "boxanswerer.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

using namespace vo;

namespace {

// Started with this variable, the test program prints the level of a logger
// created from its environment, writes one record through the default sink and
// exits at once.
const char levelProbeVariable[] = "DRAGNDROP_LEVEL_PROBE";

void runLevelProbeAndExit()
{
    Logger &logger = Logger::logger(QStringLiteral("host.probe"));
    std::printf("level=%d\n", logger.level);
    std::fflush(stdout);
    logger.forceLog(LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("PROBE_ID"),
        QStringLiteral("probe details"), LocationInfo { "probe.cpp", "void probe()", 7 });
    logger.forceLog(LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("PROBE_LINE"),
        QStringLiteral("name=[a\nb\tc\rd\x1b\\e %1]"),
        LocationInfo { "probe.cpp", "void probe()", 8 });
    std::fflush(stderr);
    ::_exit(0);
}

} // namespace

class TestHostLibraries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void loggerIsOnePerName();
    void loggerLevelAndDefaultSink_data();
    void loggerLevelAndDefaultSink();
    void lineSinkEscapesControlCharacters();
    void formatLine_data();
    void formatLine();
    void forceLogHandsOneWholeRecordToEverySink();
    void removedSinkReceivesNothing();

    void formatPath_data();
    void formatPath();

    void isWritable_data();
    void isWritable();

    void informativeWarning_data();
    void informativeWarning();
};

void TestHostLibraries::initTestCase()
{
    if (qEnvironmentVariableIsSet(levelProbeVariable))
        runLevelProbeAndExit();
    // Keep the test output readable; the probe above checks the default sink.
    Logger::removeSink(Logger::defaultSinkId);
}

void TestHostLibraries::loggerIsOnePerName()
{
    Logger &first = Logger::logger(QStringLiteral("host.same"));
    Logger &again = Logger::logger(QStringLiteral("host.") + QStringLiteral("same"));
    Logger &other = Logger::logger(QStringLiteral("host.other"));
    QCOMPARE(&again, &first);
    QVERIFY(&other != &first);
    QCOMPARE(first.name(), QStringLiteral("host.same"));
    QCOMPARE(other.name(), QStringLiteral("host.other"));
}

void TestHostLibraries::loggerLevelAndDefaultSink_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expectedLevel");

    QTest::newRow("unset admits warnings") << false << QString() << 2;
    QTest::newRow("errors only") << true << "1" << 1;
    QTest::newRow("debug") << true << "4" << 4;
    QTest::newRow("nothing") << true << "0" << 0;
    QTest::newRow("empty") << true << "" << 2;
    QTest::newRow("not a number") << true << "verbose" << 2;
}

void TestHostLibraries::loggerLevelAndDefaultSink()
{
    QFETCH(bool, set);
    QFETCH(QString, value);
    QFETCH(int, expectedLevel);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(levelProbeVariable), QStringLiteral("1"));
    if (set)
        environment.insert(QStringLiteral("VO_LOG_LEVEL"), value);
    else
        environment.remove(QStringLiteral("VO_LOG_LEVEL"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY2(probe.waitForFinished(120000), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);

    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    const QRegularExpressionMatch level = QRegularExpression(
        QStringLiteral("^level=(-?\\d+)$"), QRegularExpression::MultilineOption)
                                              .match(out);
    QVERIFY2(level.hasMatch(), qPrintable(out));
    QCOMPARE(level.captured(1).toInt(), expectedLevel);

    // The default sink writes the record as one line on standard error.
    const QStringList errLines
        = QString::fromLocal8Bit(probe.readAllStandardError()).split(QLatin1Char('\n'));
    const QStringList recordLines = errLines.filter(QStringLiteral("PROBE_ID"));
    QCOMPARE(recordLines.size(), 1);
    for (const char *part :
        { "WARNING", "host.probe", "probe details", "probe.cpp", "void probe()" })
        QVERIFY2(
            recordLines.first().contains(QLatin1String(part)), qPrintable(recordLines.first()));
}

// The probe's record with a line feed, a tab, a carriage return, an escape
// character and a backslash in its details reaches standard error as one line.
void TestHostLibraries::lineSinkEscapesControlCharacters()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(levelProbeVariable), QStringLiteral("1"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY2(probe.waitForFinished(120000), qPrintable(probe.errorString()));
    QCOMPARE(probe.exitCode(), 0);

    const QString err = QString::fromLocal8Bit(probe.readAllStandardError());
    const QRegularExpressionMatch line = QRegularExpression(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[^ ]* "
                       "(WARNING \\[host.probe\\] PROBE_LINE: .*)$"),
        QRegularExpression::MultilineOption)
                                             .match(err);
    QVERIFY2(line.hasMatch(), qPrintable(err));
    QCOMPARE(line.captured(1),
        QStringLiteral("WARNING [host.probe] PROBE_LINE: name=[a\\nb\\tc\\rd\\x1b\\\\e %1] "
                       "(probe.cpp:8, void probe())"));
    QVERIFY2(!err.contains(QLatin1String("\nb\t")), qPrintable(err));

    // The record that sinks receive keeps the raw details.
    QList<LogRecord> records;
    const int id = Logger::addSink([&records](const LogRecord &r) { records.append(r); });
    Logger::logger(QStringLiteral("host.raw"))
        .forceLog(LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("RAW"),
            QStringLiteral("a\nb\tc"), LocationInfo { "raw.cpp", "void raw()", 1 });
    Logger::removeSink(id);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().details, QStringLiteral("a\nb\tc"));
}

void TestHostLibraries::formatLine_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain, placeholders stay text")
        << QStringLiteral("path=[/a b/%1%2#\u00e9]") << QStringLiteral("path=[/a b/%1%2#\u00e9]");
    QTest::newRow("line feed and tab") << QStringLiteral("a\nb\tc") << QStringLiteral("a\\nb\\tc");
    QTest::newRow("carriage return") << QStringLiteral("a\r\nb") << QStringLiteral("a\\r\\nb");
    QTest::newRow("other control bytes and DEL")
        << (QString(QChar(0)) + QChar(1) + QChar(0x1f) + QChar(0x7f))
        << QStringLiteral("\\x00\\x01\\x1f\\x7f");
    QTest::newRow("backslash doubled, so that escapes read back")
        << QStringLiteral("..\\n.bashrc") << QStringLiteral("..\\\\n.bashrc");
}

void TestHostLibraries::formatLine()
{
    QFETCH(QString, details);
    QFETCH(QString, shown);

    LogRecord record;
    record.loggerName = QStringLiteral("dragndrop.filemanip");
    record.level = QStringLiteral("WARNING");
    record.origin = 3;
    record.message = QStringLiteral("FILEMANIP_COPYFAILED");
    record.details = details;
    record.file = QStringLiteral("libdragndrop/filemanip_copy.cpp");
    record.function = QStringLiteral("static void vo::FileManip::f(const QString&)");
    record.line = 12;
    record.time = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    QCOMPARE(Logger::formatLine(record),
        QStringLiteral("2026-01-02T03:04:05.006Z WARNING [dragndrop.filemanip] "
                       "FILEMANIP_COPYFAILED: %1 (libdragndrop/filemanip_copy.cpp:12, static void "
                       "vo::FileManip::f(const QString&))")
            .arg(shown));
}

void TestHostLibraries::forceLogHandsOneWholeRecordToEverySink()
{
    QList<LogRecord> first;
    QList<LogRecord> second;
    const int firstId = Logger::addSink([&first](const LogRecord &r) { first.append(r); });
    const int secondId = Logger::addSink([&second](const LogRecord &r) { second.append(r); });
    QVERIFY(firstId != secondId);
    QVERIFY(firstId != Logger::defaultSinkId && secondId != Logger::defaultSinkId);

    Logger &logger = Logger::logger(QStringLiteral("host.forcelog"));
    // forceLog applies no test of its own: a level that admits nothing does
    // not stop it.
    logger.level = 0;
    const QDateTime before = QDateTime::currentDateTime();
    const bool written = logger.forceLog(LogLevel::getWarning(), LogOrigin::Library,
        QStringLiteral("SOME_ID"), QStringLiteral("path=[/a b/%1#é]"),
        LocationInfo { "libdragndrop/somewhere.cpp", "static void vo::Some::thing(int)", 42 });
    const QDateTime after = QDateTime::currentDateTime();
    Logger::removeSink(firstId);
    Logger::removeSink(secondId);

    QVERIFY(written);
    QCOMPARE(first.size(), 1);
    QCOMPARE(second.size(), 1);
    for (const LogRecord &record : { first.first(), second.first() }) {
        QCOMPARE(record.loggerName, QStringLiteral("host.forcelog"));
        QCOMPARE(record.level, QStringLiteral("WARNING"));
        QCOMPARE(record.origin, 3);
        QCOMPARE(record.message, QStringLiteral("SOME_ID"));
        QCOMPARE(record.details, QStringLiteral("path=[/a b/%1#é]"));
        QCOMPARE(record.file, QStringLiteral("libdragndrop/somewhere.cpp"));
        QCOMPARE(record.function, QStringLiteral("static void vo::Some::thing(int)"));
        QCOMPARE(record.line, 42);
        QVERIFY(record.time >= before && record.time <= after);
    }
    QCOMPARE(LogLevel::getWarning().value(), 2);
}

void TestHostLibraries::removedSinkReceivesNothing()
{
    int kept = 0;
    int removed = 0;
    const int keptId = Logger::addSink([&kept](const LogRecord &) { ++kept; });
    const int removedId = Logger::addSink([&removed](const LogRecord &) { ++removed; });
    Logger &logger = Logger::logger(QStringLiteral("host.sinks"));
    const LocationInfo here { "tests/tst_host_libraries.cpp", "test", 1 };

    logger.forceLog(
        LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("ONE"), QString(), here);
    Logger::removeSink(removedId);
    logger.forceLog(
        LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("TWO"), QString(), here);
    Logger::removeSink(keptId);
    const bool written = logger.forceLog(
        LogLevel::getWarning(), LogOrigin::Library, QStringLiteral("THREE"), QString(), here);

    QCOMPARE(kept, 2);
    QCOMPARE(removed, 1);
    QVERIFY2(!written, "no sink is left (the default one was removed at start)");
}

void TestHostLibraries::formatPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shorten");
    QTest::addColumn<QString>("expected");

    const QString sixty
        = QStringLiteral("/01234567890123456789012345678901234567890123456789012345678");
    const QString sixtyOne
        = QStringLiteral("/012345678901234567890123456789012345678901234567890123456789");
    const QString sixtyOneTail
        = QStringLiteral("...345678901234567890123456789012345678901234567890123456789");
    QCOMPARE(sixty.size(), 60);
    QCOMPARE(sixtyOne.size(), 61);
    const QString accents = QStringLiteral("/") + QString(60, QChar(0xE9));

    QTest::newRow("short") << "/tmp/a b/#c%1\nd.txt" << false << "/tmp/a b/#c%1\nd.txt";
    QTest::newRow("short, shortened form")
        << "/tmp/a b/#c%1\nd.txt" << true << "/tmp/a b/#c%1\nd.txt";
    QTest::newRow("relative") << "a/b.txt" << true << "a/b.txt";
    QTest::newRow("empty") << "" << true << "";
    QTest::newRow("60 characters stay") << sixty << true << sixty;
    QTest::newRow("61 characters lose their head") << sixtyOne << true << sixtyOneTail;
    QTest::newRow("61 characters in full form") << sixtyOne << false << sixtyOne;
    QTest::newRow("long path in full form") << sixtyOne + sixtyOne << false << sixtyOne + sixtyOne;
    QTest::newRow("long path shortened") << sixtyOne + sixtyOne << true << sixtyOneTail;
    QTest::newRow("non-ASCII counts characters")
        << accents << true << QStringLiteral("...") + QString(57, QChar(0xE9));
}

void TestHostLibraries::formatPath()
{
    QFETCH(QString, path);
    QFETCH(bool, shorten);
    QFETCH(QString, expected);
    QCOMPARE(StringManip::formatPath(path, shorten), expected);
}

void TestHostLibraries::isWritable_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<bool>("expected");

    QTest::newRow("writable folder") << QStringList { "w/" } << "w" << false << true;
    QTest::newRow("write and search, no read")
        << QStringList { "x/", "x!0300" } << "x" << false << true;
    QTest::newRow("read-only folder") << QStringList { "r/", "r!0555" } << "r" << true << false;
    QTest::newRow("no search permission") << QStringList { "n/", "n!0600" } << "n" << true << false;
    QTest::newRow("inside an unsearchable folder")
        << QStringList { "p/q/", "p!0600" } << "p/q" << true << false;
    QTest::newRow("missing path") << QStringList() << "missing" << false << false;
    QTest::newRow("writable file") << QStringList { "f.txt" } << "f.txt" << false << false;
    QTest::newRow("link to a writable folder")
        << QStringList { "w/", "l->w" } << "l" << false << true;
    QTest::newRow("broken link") << QStringList { "l->nowhere" } << "l" << false << false;
}

void TestHostLibraries::isWritable()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, path);
    QFETCH(bool, needsUnprivileged);
    QFETCH(bool, expected);
    if (needsUnprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, entries);
    QCOMPARE(FileUtils::isWritable(QFileInfo(tree.path(path))), expected);
}

void TestHostLibraries::informativeWarning_data()
{
    // Buttons as ints: Qt 5 has no metatype for QMessageBox's button types.
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("answer"); // NoButton: Escape
    QTest::addColumn<int>("expected");

    QTest::newRow("Ok, no parent") << false << int(QMessageBox::Ok) << int(QMessageBox::NoButton)
                                   << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("No of three") << true
                                 << int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)
                                 << int(QMessageBox::Yes) << int(QMessageBox::No)
                                 << int(QMessageBox::No);
    QTest::newRow("Escape answers Cancel")
        << true << int(QMessageBox::Yes | QMessageBox::Cancel) << int(QMessageBox::Cancel)
        << int(QMessageBox::NoButton) << int(QMessageBox::Cancel);
}

void TestHostLibraries::informativeWarning()
{
    QFETCH(bool, withParent);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, answer);
    QFETCH(int, expected);

    QWidget window;
    QWidget *const parent = withParent ? &window : nullptr;
    BoxAnswerer answerer;
    answerer.expect(QMessageBox::StandardButton(answer));
    const QMessageBox::StandardButton result = WMsgBoxInformative::warning(parent,
        QStringLiteral("Move failed"), QStringLiteral("Cannot move file /a b/c."),
        QStringLiteral("Please check permissions of the file and its parents."),
        QMessageBox::StandardButtons(buttons), QMessageBox::StandardButton(defaultButton));

    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 1);
    const SeenBox &box = answerer.boxes().first();
    QCOMPARE(int(result), expected);
    QCOMPARE(box.title, QStringLiteral("Move failed"));
    QCOMPARE(box.text, QStringLiteral("Cannot move file /a b/c."));
    QCOMPARE(box.informativeText,
        QStringLiteral("Please check permissions of the file and its parents."));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(int(box.buttons), buttons);
    if (defaultButton != QMessageBox::NoButton)
        QCOMPARE(int(box.defaultButton), defaultButton);
    QCOMPARE(box.parent, parent);
}

DRAGNDROP_TEST_MAIN(TestHostLibraries)
#include "tst_host_libraries.moc"
