// What every failure report shares: the record (logger, level, origin,
// location), its admission by the logger's level, the order record-then-box,
// and the parent of the box.

#include "filemanip.h"
#include "logger.h"

#include "boxanswerer.h"
#include "logcapture.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

using namespace vo;

namespace {

// Failures that end in exactly one failure report.
enum class Failure {
    RenameCall, // rename into a folder that does not exist
    RenameTaken, // rename onto another existing file: a box without record
    RemoveFolder, // a folder named by a path ending in ".", which is never removed
    RemoveNested, // a folder in a read-only folder two levels below the removed one
                  // (needs an unprivileged user)
    RemoveFile, // a file in a read-only folder (needs an unprivileged user)
};

struct Outcome {
    bool result = true;
    QString title;
};

Outcome provoke(Failure failure, TreeBuilder &tree, QWidget *widget)
{
    switch (failure) {
    case Failure::RenameCall:
        buildTree(tree, { "a.txt" });
        return { FileManip::rename(tree.path("a.txt"), tree.path("missing/a.txt"), widget),
            QStringLiteral("Rename failed") };
    case Failure::RenameTaken:
        buildTree(tree, { "a.txt", "b.txt" });
        return { FileManip::rename(tree.path("a.txt"), tree.path("b.txt"), widget),
            QStringLiteral("Rename failed") };
    case Failure::RemoveFolder:
        buildTree(tree, { "d/f" });
        return { FileManip::remove(tree.path("d/."), widget), QStringLiteral("Remove failed") };
    case Failure::RemoveNested:
        buildTree(tree, { "t/u/p/d/f", "t/u/p!0555" });
        return { FileManip::remove(tree.path("t"), widget), QStringLiteral("Remove failed") };
    case Failure::RemoveFile:
        buildTree(tree, { "ro/f.txt", "ro!0555" });
        return { FileManip::remove(tree.path("ro/f.txt"), widget),
            QStringLiteral("Remove failed") };
    }
    return {};
}

const char renameSignature[]
    = "static bool vo::FileManip::rename(const QString&, const QString&, QWidget*)";
const char removeSignature[] = "static bool vo::FileManip::remove(const QString&, QWidget*)";

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestFileManipFrame : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordLocation_data();
    void recordLocation();
    void levelAdmitsRecord_data();
    void levelAdmitsRecord();
    void dialogParent_data();
    void dialogParent();
    void parentDeletedWhileAQuestionIsOpen();
    void parentDeletedWhileAReportIsOpen();

private:
    int m_savedLevel = 2;
};

void TestFileManipFrame::init()
{
    m_savedLevel = Logger::logger(QStringLiteral("dragndrop.filemanip")).level;
}

void TestFileManipFrame::cleanup()
{
    Logger::logger(QStringLiteral("dragndrop.filemanip")).level = m_savedLevel;
    QVERIFY2(QApplication::topLevelWidgets().isEmpty(), "a window was left over");
}

void TestFileManipFrame::recordLocation_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("needsUnprivileged");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("function");

    QTest::newRow("rename") << Failure::RenameCall << false << "libdragndrop/filemanip.cpp"
                            << renameSignature;
    QTest::newRow("remove a folder")
        << Failure::RemoveFolder << false << "libdragndrop/filemanip_removal.cpp" << removeSignature;
    QTest::newRow("remove a file")
        << Failure::RemoveFile << true << "libdragndrop/filemanip_removal.cpp" << removeSignature;
}

void TestFileManipFrame::recordLocation()
{
    QFETCH(Failure, failure);
    QFETCH(bool, needsUnprivileged);
    QFETCH(QString, file);
    QFETCH(QString, function);
    if (needsUnprivileged)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    QVERIFY(!provoke(failure, tree, nullptr).result);
    VERIFY_BOXES(answerer);

    QCOMPARE(log.count(), 1);
    const LogRecord &record = log.records().first();
    QCOMPARE(record.file, file);
    QCOMPARE(record.function, function);
    QVERIFY2(record.line > 0, qPrintable(QString::number(record.line)));
}

void TestFileManipFrame::levelAdmitsRecord_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("recorded");

    // Rows alternate so that a level cached from an earlier report would show.
    const struct {
        const char *name;
        Failure failure;
    } failures[] = { { "rename", Failure::RenameCall }, { "remove", Failure::RemoveFolder } };
    for (const auto &f : failures) {
        QTest::addRow("%s, level 2", f.name) << f.failure << 2 << true;
        QTest::addRow("%s, level 1", f.name) << f.failure << 1 << false;
        QTest::addRow("%s, level 4", f.name) << f.failure << 4 << true;
        QTest::addRow("%s, level 0", f.name) << f.failure << 0 << false;
    }
}

void TestFileManipFrame::levelAdmitsRecord()
{
    QFETCH(Failure, failure);
    QFETCH(int, level);
    QFETCH(bool, recorded);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    Logger::logger(QStringLiteral("dragndrop.filemanip")).level = level;
    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    const Outcome outcome = provoke(failure, tree, nullptr);
    QVERIFY(!outcome.result);
    VERIFY_BOXES(answerer);

    // The box is shown whatever the level; the record, when admitted, is
    // already there while the box is open.
    QCOMPARE(answerer.count(), 1);
    const SeenBox &box = answerer.boxes().first();
    QCOMPARE(box.title, outcome.title);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(log.count(), recorded ? 1 : 0);
    QCOMPARE(box.recordsWhenShown, recorded ? 1 : 0);
    if (recorded) {
        const LogRecord &record = log.records().first();
        QCOMPARE(record.loggerName, QStringLiteral("dragndrop.filemanip"));
        QCOMPARE(record.level, QStringLiteral("WARNING"));
        QCOMPARE(record.origin, 3);
    }
}

void TestFileManipFrame::dialogParent_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("activeWindow"); // a window is active during the call
    QTest::addColumn<bool>("passWidget"); // a widget other than the active window is passed
    QTest::addColumn<QString>("parent"); // "none", "active" or "widget"

    QTest::newRow("remove, no widget, no active window")
        << Failure::RemoveFolder << false << false << "none";
    QTest::newRow("rename, no widget, no active window")
        << Failure::RenameCall << false << false << "none";
    QTest::newRow("remove, no widget: the active window")
        << Failure::RemoveFolder << true << false << "active";
    QTest::newRow("nested remove, no widget: the active window")
        << Failure::RemoveNested << true << false << "active";
    QTest::newRow("remove, widget") << Failure::RemoveFolder << true << true << "widget";
    QTest::newRow("nested remove, widget") << Failure::RemoveNested << true << true << "widget";
    QTest::newRow("rename, no widget: never the active window")
        << Failure::RenameCall << true << false << "none";
    QTest::newRow("rename of a taken name, no widget: never the active window")
        << Failure::RenameTaken << true << false << "none";
    QTest::newRow("rename, widget") << Failure::RenameCall << true << true << "widget";
}

void TestFileManipFrame::dialogParent()
{
    QFETCH(Failure, failure);
    QFETCH(bool, activeWindow);
    QFETCH(bool, passWidget);
    QFETCH(QString, parent);
    if (failure == Failure::RemoveNested)
        REQUIRE_UNPRIVILEGED();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    QWidget active;
    QWidget other;
    if (activeWindow) {
        active.show();
        active.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&active));
    }
    QCOMPARE(QApplication::activeWindow(), activeWindow ? &active : nullptr);

    LogCapture log;
    BoxAnswerer answerer(&log);
    answerer.expect(QMessageBox::Ok);
    QVERIFY(!provoke(failure, tree, passWidget ? &other : nullptr).result);
    VERIFY_BOXES(answerer);

    QCOMPARE(answerer.count(), 1);
    QWidget *const expected = parent == QLatin1String("active") ? &active
        : parent == QLatin1String("widget")                     ? &other
                                                                : nullptr;
    QCOMPARE(answerer.boxes().first().parent, expected);
}

// A host that deletes the window while the batch's question is open: the
// question goes with it and answers Cancel; nothing is copied.
void TestFileManipFrame::parentDeletedWhileAQuestionIsOpen()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    buildTree(tree, { "a.txt=3", "dest/" });
    auto *window = new QWidget;
    window->show();

    BoxAnswerer answerer;
    answerer.expect(QMessageBox::Yes, [window]() { delete window; });
    QStringList files { tree.path(QStringLiteral("a.txt")) };
    QVERIFY(!FileManip::copyFileList(files, tree.path(QStringLiteral("dest")), window, true));
    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 1);
    QCOMPARE(answerer.boxes().first().title, QStringLiteral("Copy confirmation!"));
    QCOMPARE(tree.list(QStringLiteral("dest")), QStringList());
}

// A window deleted while one of several reports of a folder copy is open:
// the report goes with it, and the copy goes on without touching the window
// (the sanitizer build catches any use of it) and shows its next report
// without a parent.
void TestFileManipFrame::parentDeletedWhileAReportIsOpen()
{
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    // Two links to folders, each refused by the copy with a report.
    const QString elsewhere = tree.dir(QStringLiteral("elsewhere"));
    tree.symlink(QStringLiteral("src/one"), elsewhere);
    tree.symlink(QStringLiteral("src/two"), elsewhere);
    tree.dir(QStringLiteral("dest"));
    auto *window = new QWidget;
    window->show();

    BoxAnswerer answerer;
    answerer.expect(QMessageBox::Ok, [window]() { delete window; });
    answerer.expect(QMessageBox::Ok);
    // The caller's dialog, which outlives the window (an own dialog would go
    // with it and end the copy as a cancel).
    QProgressDialog progress;
    FileManip::copyDirIntoDir(
        tree.path(QStringLiteral("src")), tree.path(QStringLiteral("dest")), window, &progress);
    VERIFY_BOXES(answerer);
    QCOMPARE(answerer.count(), 2);
    QCOMPARE(answerer.boxes().at(1).title, QStringLiteral("Copy failed"));
    QCOMPARE(answerer.boxes().at(1).parent, nullptr);
}

DRAGNDROP_TEST_MAIN(TestFileManipFrame)
#include "tst_filemanip_frame.moc"
