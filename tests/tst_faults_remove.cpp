// A removal that fails deep in a tree stops there: the failure box is the
// only point at which events are handled in the middle of a removal, and
// whatever appears, vanishes or changes while it is open is never acted on.
// Everything the walk reached before the failure is gone, everything after
// it stays as it is.

#include "boxanswerer.h"
#include "logcapture.h"
#include "mountnamespace.h"
#include "testmain.h"
#include "treebuilder.h"
#include "treelayout.h"
#include "unprivileged.h"
#include "walkorder.h"

#include "filemanip.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QScopeGuard>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using vo::FileManip;

namespace {

// Every path below folder, folders ending in "/", links not followed: what a
// removal that is refused must leave as it was.
QStringList everything(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        paths.append(it.filePath() + (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    paths.sort();
    return paths;
}

const QString dotPathText = QStringLiteral(
    "Remove failed|Cannot remove %1.\nA path that ends in \".\" or \"..\" is never "
    "removed.");
const QString dotPathRecord = QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove %1. A path that "
                                             "ends in \".\" or \"..\" is never removed.");

} // namespace

class FaultsRemoveTest : public QObject {
    Q_OBJECT

private slots:
    void changesWhileTheFailureIsShown();
    void fileThatStaysAmongFilesThatGo_data();
    void fileThatStaysAmongFilesThatGo();
    void pathEndingInDotsIsRefused_data();
    void pathEndingInDotsIsRefused();
    void rootIsRefused_data();
    void rootIsRefused();
};

void FaultsRemoveTest::changesWhileTheFailureIsShown()
{
    REQUIRE_UNPRIVILEGED();
    TreeBuilder tree;
    for (int i = 0; i < 8; ++i) {
        tree.file(QStringLiteral("top/e%1").arg(i), QByteArray("file ") + QByteArray::number(i));
        tree.file(QStringLiteral("top/d%1/x").arg(i), QByteArray("inner ") + QByteArray::number(i));
    }
    const QString top = tree.path(QStringLiteral("top"));
    const QStringList order = walkOrder(top);
    // The folder that cannot be emptied is one from the middle of the walk,
    // so that entries come both before and after it.
    int locked = -1;
    for (int i = int(order.size()) / 2; i + 1 < order.size() && locked < 0; ++i)
        locked = order[i].startsWith(QLatin1Char('d')) ? i : -1;
    for (int i = int(order.size()) / 2 - 1; i >= 0 && locked < 0; --i)
        locked = order[i].startsWith(QLatin1Char('d')) ? i : -1;
    const QString lockedName = order[locked];
    tree.chmod(QStringLiteral("top/") + lockedName, 0555);
    const QStringList before = order.mid(0, locked);
    const QStringList after = order.mid(locked + 1);
    QVERIFY(!after.isEmpty());

    LogCapture log;
    BoxAnswerer boxes(&log);
    // While the box is open an entry appears, a later entry vanishes, and a
    // later folder gets a new file and loses its write permission.
    boxes.expect(QMessageBox::Ok, [&] {
        tree.file(QStringLiteral("top/appeared"), QByteArray("new"));
        QVERIFY(QFileInfo(top + QLatin1Char('/') + after.first()).isDir()
                ? QDir(top + QLatin1Char('/') + after.first()).removeRecursively()
                : QFile::remove(top + QLatin1Char('/') + after.first()));
        for (const QString &name : after.mid(1)) {
            if (name.startsWith(QLatin1Char('d'))) {
                tree.file(
                    QStringLiteral("top/") + name + QStringLiteral("/added"), QByteArray("+"));
                tree.chmod(QStringLiteral("top/") + name, 0555);
                break;
            }
        }
    });

    QVERIFY(!FileManip::remove(top, nullptr));

    const QString stuck = top + QLatin1Char('/') + lockedName + QStringLiteral("/x");
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Remove failed"));
    QCOMPARE(boxes.boxes().first().text,
        QStringLiteral("Cannot remove file %1.\nCheck permission.").arg(stuck));
    QCOMPARE(log.summaries(),
        QStringList { QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove file %1. Check "
                                     "permission.")
                          .arg(stuck) });
    tree.restorePermissions();
    // Before the failure: gone. The failure: kept whole. After it: as the
    // changes left it, every file with its content.
    for (const QString &name : before)
        QVERIFY2(!tree.exists(QStringLiteral("top/") + name), qPrintable(name));
    QCOMPARE(tree.read(QStringLiteral("top/") + lockedName + QStringLiteral("/x")),
        QByteArray("inner ") + lockedName.mid(1).toLatin1());
    QVERIFY(!tree.exists(QStringLiteral("top/") + after.first()));
    for (const QString &name : after.mid(1)) {
        const QString path = QStringLiteral("top/") + name;
        if (name.startsWith(QLatin1Char('d')))
            QCOMPARE(tree.read(path + QStringLiteral("/x")),
                QByteArray("inner ") + name.mid(1).toLatin1());
        else
            QCOMPARE(tree.read(path), QByteArray("file ") + name.mid(1).toLatin1());
    }
    QCOMPARE(tree.read(QStringLiteral("top/appeared")), QByteArray("new"));
    QStringList expected = after.mid(1) + QStringList { lockedName, QStringLiteral("appeared") };
    expected.sort();
    QCOMPARE(tree.list(QStringLiteral("top")), expected);
}

void FaultsRemoveTest::fileThatStaysAmongFilesThatGo_data()
{
    QTest::addColumn<QString>("stays"); // of the files a to e, the one that cannot go

    QTest::newRow("first") << "a";
    QTest::newRow("in the middle") << "c";
    QTest::newRow("last") << "e";
}

// The files of a folder go one after the other in the walk's order; the
// one that cannot go is reported as the only failure, the ones before it
// are gone and the ones after it stay. A file with another file mounted on
// it cannot go (EBUSY), whatever the permissions say.
void FaultsRemoveTest::fileThatStaysAmongFilesThatGo()
{
    QFETCH(QString, stays);
    RUN_IN_MOUNT_NAMESPACE();
    TreeBuilder tree;
    const QStringList names { "a", "b", "c", "d", "e" };
    for (const QString &name : names)
        tree.file(QStringLiteral("t/") + name, QByteArray("file ") + name.toLatin1());
    tree.file(QStringLiteral("cover"), QByteArray("cover"));
    const QString covered = tree.path(QStringLiteral("t/") + stays);
    QCOMPARE(::mount(QFile::encodeName(tree.path(QStringLiteral("cover"))).constData(),
                 QFile::encodeName(covered).constData(), nullptr, MS_BIND, nullptr),
        0);
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    const bool removed = FileManip::remove(tree.path(QStringLiteral("t")), nullptr);

    ::umount2(QFile::encodeName(covered).constData(), MNT_DETACH);
    QVERIFY(!removed);
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.boxes().first().title, QStringLiteral("Remove failed"));
    QCOMPARE(boxes.boxes().first().text,
        QStringLiteral("Cannot remove file %1.\nCheck permission.").arg(covered));
    QCOMPARE(log.summaries(),
        QStringList {
            QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove file %1. Check permission.")
                .arg(covered) });
    const int at = int(names.indexOf(stays));
    QCOMPARE(tree.list(QStringLiteral("t")), names.mid(at));
    for (const QString &name : names.mid(at))
        QCOMPARE(tree.read(QStringLiteral("t/") + name), QByteArray("file ") + name.toLatin1());
    QCOMPARE(tree.read(QStringLiteral("cover")), QByteArray("cover"));
}

void FaultsRemoveTest::pathEndingInDotsIsRefused_data()
{
    QTest::addColumn<QString>("workingFolder"); // relative to the fixture, empty: unchanged
    QTest::addColumn<QString>("path"); // @: the fixture

    QTest::newRow("folder and .") << QString() << "@/a/.";
    QTest::newRow("subfolder and ..") << QString() << "@/a/b/..";
    QTest::newRow(".. and a trailing separator") << QString() << "@/a/b/../";
    QTest::newRow(".. twice") << QString() << "@/a/b/c/../..";
    QTest::newRow("link to a folder and ..") << QString() << "@/a/link/..";
    QTest::newRow("the working folder") << "a/b"
                                        << ".";
    QTest::newRow("the working folder's parent") << "a/b"
                                                 << "..";
    QTest::newRow("relative, ending in .") << "a"
                                           << "b/./";
}

// A path whose last component is "." or ".." is refused with one report
// before anything is touched; the folder it names keeps its content.
void FaultsRemoveTest::pathEndingInDotsIsRefused()
{
    QFETCH(QString, workingFolder);
    QFETCH(QString, path);
    TreeBuilder tree;
    buildTree(tree, { "a/keep.txt", "a/b/inner.txt", "a/b/c/deep.txt", "a/link->b" });
    path = rootedLine(path, tree);
    const QStringList before = everything(tree.root());
    const QString previous = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    if (!workingFolder.isEmpty())
        QVERIFY(QDir::setCurrent(tree.path(workingFolder)));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(!FileManip::remove(path, nullptr));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), QStringList { dotPathText.arg(path) });
    QCOMPARE(log.summaries(), QStringList { dotPathRecord.arg(path) });
    QCOMPARE(everything(tree.root()), before);
}

void FaultsRemoveTest::rootIsRefused_data()
{
    QTest::addColumn<bool>("content"); // removeDirContent, else remove
    QTest::addColumn<QString>("path"); // in the throw-away root
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("record");

    const QString removeBox
        = QStringLiteral("Remove failed|Cannot remove directory %1.\nIt is the root directory.");
    const QString removeRecord = QStringLiteral(
        "FILEMANIP_REMOVEFAILED|Cannot remove directory %1. It is the root directory.");
    const QString contentBox = QStringLiteral(
        "Remove failed|Cannot remove the content of directory %1.\nIt is the root directory.");
    const QString contentRecord = QStringLiteral("FILEMANIP_REMOVEFAILED|Cannot remove the "
                                                 "content of directory %1. It is the root "
                                                 "directory.");
    QTest::newRow("remove /") << false << "/" << removeBox.arg("/") << removeRecord.arg("/");
    QTest::newRow("remove //") << false << "//" << removeBox.arg("//") << removeRecord.arg("//");
    QTest::newRow("remove /usr/..")
        << false << "/usr/.." << dotPathText.arg("/usr/..") << dotPathRecord.arg("/usr/..");
    QTest::newRow("content of /") << true << "/" << contentBox.arg("/") << contentRecord.arg("/");
    QTest::newRow("content of a link to /")
        << true << "/up" << contentBox.arg("/up") << contentRecord.arg("/up");
    QTest::newRow("content of /usr/..")
        << true << "/usr/.." << contentBox.arg("/usr/..") << contentRecord.arg("/usr/..");
}

// The root is never removed nor emptied, whatever path leads there. Tried
// in a throw-away root: the case changes its root to a fixture folder in a
// private mount namespace, and back before it ends.
void FaultsRemoveTest::rootIsRefused()
{
    QFETCH(bool, content);
    QFETCH(QString, path);
    QFETCH(QString, box);
    QFETCH(QString, record);
    RUN_IN_MOUNT_NAMESPACE();
    TreeBuilder tree;
    // What the removal met first today: a file and a link sorting before
    // the first folder, then folders.
    buildTree(
        tree, { "a-top.txt", "bin->usr/bin", "usr/bin/tool", "etc/conf", "up->/", "zz/deep/f" });
    const int oldRoot = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(oldRoot >= 0);
    QCOMPARE(::chroot(QFile::encodeName(tree.root()).constData()), 0);
    const auto back = qScopeGuard([&] {
        QCOMPARE(::fchdir(oldRoot), 0);
        QCOMPARE(::chroot("."), 0);
        ::close(oldRoot);
    });
    QCOMPARE(::chdir("/"), 0);
    const QStringList before = everything(QStringLiteral("/"));
    QVERIFY(before.contains(QStringLiteral("/usr/bin/tool")));
    LogCapture log;
    BoxAnswerer boxes(&log);
    boxes.expect(QMessageBox::Ok);

    QVERIFY(
        content ? !FileManip::removeDirContent(path, nullptr) : !FileManip::remove(path, nullptr));

    VERIFY_BOXES(boxes);
    QCOMPARE(boxLines(boxes), QStringList { box });
    QCOMPARE(log.summaries(), QStringList { record });
    QCOMPARE(everything(QStringLiteral("/")), before);
}

DRAGNDROP_TEST_MAIN(FaultsRemoveTest)
#include "tst_faults_remove.moc"
