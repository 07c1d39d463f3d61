// Where a pane goes: away from a folder that another program removed, renamed
// or unmounted, to its nearest existing parent, saying so in the status bar.

#include "iconpane.h"
#include "iconview.h"
#include "mainwindow.h"
#include "mountnamespace.h"
#include "testmain.h"
#include "treebuilder.h"

#include <QFileSystemModel>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

class TestAppNavigation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void goneFolderGivesWayToItsParent_data();
    void goneFolderGivesWayToItsParent();

private:
    QTemporaryDir m_settingsDir;
};

void TestAppNavigation::initTestCase()
{
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("DragNDropTests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_app_navigation"));
}

void TestAppNavigation::goneFolderGivesWayToItsParent_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("shown"); // below the tree's root
    QTest::addColumn<QString>("expected"); // where the pane goes
    QTest::newRow("removed with its content")
        << QStringLiteral("remove") << QStringLiteral("a/b/c") << QStringLiteral("a/b");
    QTest::newRow("renamed") << QStringLiteral("rename") << QStringLiteral("a/b/c")
                             << QStringLiteral("a/b");
    QTest::newRow("a parent renamed")
        << QStringLiteral("rename parent") << QStringLiteral("a/b/c") << QStringLiteral("a");
    QTest::newRow("its file system unmounted")
        << QStringLiteral("unmount") << QStringLiteral("a/b/c") << QStringLiteral("a/b");
}

void TestAppNavigation::goneFolderGivesWayToItsParent()
{
    QFETCH(QString, how);
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    if (how == QLatin1String("unmount"))
        RUN_IN_MOUNT_NAMESPACE();

    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString folder = tree.path(shown);
    QVERIFY(QDir().mkpath(folder));
    if (how == QLatin1String("unmount"))
        QVERIFY2(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, nullptr) == 0,
            std::strerror(errno));
    tree.file(shown + QStringLiteral("/inside.txt"), QByteArray("x"));

    panes::MainWindow window;
    panes::IconPane *pane = window.leftPane();
    QVERIFY(pane->setFolder(folder));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(pane->model()->rowCount(pane->view()->rootIndex()), 1);

    if (how == QLatin1String("remove")) {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (how == QLatin1String("rename")) {
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-renamed")));
    } else if (how == QLatin1String("rename parent")) {
        QVERIFY(QDir().rename(tree.path(QStringLiteral("a/b")), tree.path(QStringLiteral("a/z"))));
    } else {
        QVERIFY2(::umount(QFile::encodeName(folder).constData()) == 0, std::strerror(errno));
    }
    QTRY_COMPARE(pane->folder(), tree.path(expected));
    QCOMPARE(window.statusBar()->currentMessage(),
        QStringLiteral("%1 is no longer there (removed, renamed or unmounted); showing %2.")
            .arg(folder, tree.path(expected)));
    QCOMPARE(pane->selectedFiles(), QStringList());
}

DRAGNDROP_TEST_MAIN(TestAppNavigation)
#include "tst_app_navigation.moc"
