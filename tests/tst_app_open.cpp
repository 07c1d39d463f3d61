// Opening a file from a pane: the desktop's opener runs on it, and when the
// opener refuses the file (or is missing) a box says so and offers Open With.

#include "apptest.h"
#include "boxanswerer.h"
#include "filelauncher.h"
#include "iconpane.h"
#include "iconview.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QFileSystemModel>
#include <QInputDialog>
#include <QSignalSpy>

namespace {
// Types command into the next Open With dialog and accepts it.
void answerOpenWith(const QString &command)
{
    // The dialog blocks its caller in an event loop of its own, so it can only be answered from a
    // timer set up beforehand. The timer is on the heap because it must outlive this function.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, command]() {
        // The message box that offers Open With may be the active modal widget at first. The cast
        // then gives null and the next tick, 20 ms later, tries again.
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->setTextValue(command);
        dialog->accept();
        // The timer is deleted later and not at once, because this code runs inside its own
        // timeout signal.
        timer->deleteLater();
    });
    timer->start(20);
}
} // namespace

// Works on a single pane without a main window. Each row gives the launcher its own opener
// command, so the outcome does not depend on the desktop's settings.
class TestAppOpen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void refusedFileOffersOpenWith_data();
    void refusedFileOffersOpenWith();

private:
    AppTestSettings m_settings;
};

void TestAppOpen::initTestCase()
{
    QVERIFY(m_settings.setUp());
}

void TestAppOpen::refusedFileOffersOpenWith_data()
{
    QTest::addColumn<QStringList>("opener");
    QTest::addColumn<QString>("informative"); // empty: no box
    QTest::addColumn<bool>("openWith");

    // sh takes the argument after the script as $0, so anything appended to the command becomes
    // $1, which the script ignores. It writes one line to stderr and ends with status 3.
    const QStringList refusing { QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("echo 'no method available for opening' >&2; exit 3"),
        QStringLiteral("sh") };
    // "true" ignores its arguments and ends with status 0, as an opener does that has taken the
    // file.
    QTest::newRow("taken: no box") << QStringList({ QStringLiteral("true") }) << QString() << false;
    QTest::newRow("refused, then Close")
        << refusing << QStringLiteral("The desktop said: no method available for opening") << false;
    QTest::newRow("refused, then Open With a command")
        << refusing << QStringLiteral("The desktop said: no method available for opening") << true;
    QTest::newRow("no opener installed")
        << QStringList({ QStringLiteral("/nonexistent/opener") })
        << QStringLiteral("The desktop said: execvp: No such file or directory") << false;
}

void TestAppOpen::refusedFileOffersOpenWith()
{
    QFETCH(QStringList, opener);
    QFETCH(QString, informative);
    QFETCH(bool, openWith);

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString file = tree.file(QStringLiteral("shown/report.odx"), QByteArray("report\n"));
    tree.dir(QStringLiteral("opened"));
    panes::IconPane pane(QStringLiteral("left"));
    pane.launcher()->setOpener(opener);
    QVERIFY(pane.setFolder(tree.path(QStringLiteral("shown"))));
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    const QModelIndex index = pane.model()->index(file);
    QTRY_VERIFY(pane.view()->visualRect(index).isValid());

    BoxAnswerer boxes;
    if (!informative.isEmpty()) {
        // Both answers are prepared before the file is activated, because the box and then the
        // dialog each wait for the user.
        boxes.expect(openWith ? QMessageBox::Open : QMessageBox::Close);
        // With -t the target folder comes first, so the file can stand at the end of the command.
        // The quotes keep a path with blanks in one piece.
        if (openWith)
            answerOpenWith(QStringLiteral("cp -t \"%1\"").arg(tree.path(QStringLiteral("opened"))));
    }
    QSignalSpy refused(pane.launcher(), &panes::FileLauncher::refused);
    emit pane.view()->activated(index);
    if (informative.isEmpty()) {
        // The opener has ended well before this.
        QTest::qWait(300);
        // That something does not happen cannot be waited for, so a fixed pause has to come before
        // this count.
        QCOMPARE(refused.count(), 0);
    }
    QTRY_COMPARE(boxes.count(), informative.isEmpty() ? 0 : 1);
    VERIFY_BOXES(boxes);
    if (informative.isEmpty())
        return;
    const SeenBox &box = boxes.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Open"));
    QCOMPARE(box.text, QStringLiteral("No application opens \"report.odx\"."));
    QCOMPARE(box.informativeText, informative);
    QCOMPARE(box.buttons, QMessageBox::Open | QMessageBox::Close);
    QCOMPARE(box.defaultButton, QMessageBox::Open);
    // The command runs as a process of its own, so the copy may appear some time after the dialog
    // has closed.
    if (openWith)
        QTRY_COMPARE(tree.read(QStringLiteral("opened/report.odx")), QByteArray("report\n"));
}

DRAGNDROP_TEST_MAIN(TestAppOpen)
#include "tst_app_open.moc"
