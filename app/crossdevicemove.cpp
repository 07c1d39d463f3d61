#include "crossdevicemove.h"

#include "filemanip.h"
#include "transferprogress.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panes {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool lstatPath(const QString &path, struct stat &info)
{
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// Notices the cancel of the progress dialog that the library's batch copy
// makes as a child of the dialog parent.
class CancelWatch : public QObject {
public:
    explicit CancelWatch(QWidget *parent)
        : m_parent(parent)
    {
        if (m_parent)
            m_parent->installEventFilter(this);
    }
    ~CancelWatch() override
    {
        if (m_parent)
            m_parent->removeEventFilter(this);
    }
    bool cancelled() const { return m_cancelled; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The child is still being built when it is added; it is a progress
        // dialog by the time the copy processes events.
        if (event->type() == QEvent::ChildAdded) {
            QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            QMetaObject::invokeMethod(
                this,
                [this, child]() {
                    if (auto *dialog = qobject_cast<QProgressDialog *>(child.data()))
                        connect(dialog, &QProgressDialog::canceled, this,
                            [this]() { m_cancelled = true; });
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_parent;
    bool m_cancelled = false;
};

// sameBytes and sameTree add the bytes they compared to progress and stop,
// false, once it is cancelled.
bool sameBytes(const QString &a, const QString &b, TransferProgress *progress)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    if (first.size() != second.size())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!first.atEnd()) {
        const QByteArray left = first.read(chunk);
        if (left.isEmpty() || left != second.read(chunk))
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!progress->advance(left.size()))
            return false;
    }
    return second.atEnd();
}

// True when copy holds what original holds: the same kinds of entries under
// the same names, files with the same bytes.
bool sameTree(const QString &original, const QString &copy, TransferProgress *progress)
{
    struct stat from;
    struct stat to;
    if (!lstatPath(original, from) || !lstatPath(copy, to))
        return false;
    if (S_ISREG(from.st_mode))
        return S_ISREG(to.st_mode) && sameBytes(original, copy, progress);
    if (!S_ISDIR(from.st_mode) || !S_ISDIR(to.st_mode))
        return false;
    const QDir::Filters filter
        = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    const QStringList names = QDir(original).entryList(filter, QDir::Name);
    QStringList copied = QDir(copy).entryList(filter, QDir::Name);
    // The receiving folder may have held entries of its own before.
    for (const QString &name : names) {
        if (!copied.contains(name)
            || !sameTree(
                original + QLatin1Char('/') + name, copy + QLatin1Char('/') + name, progress))
            return false;
    }
    return true;
}

bool flush(const QString &path, bool folder)
{
    const int fd = ::open(
        encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// Flushes the tree at path to its device: every file, then every folder,
// each folder after what it holds.
bool flushTree(const QString &path)
{
    struct stat info;
    if (!lstatPath(path, info))
        return false;
    if (!S_ISDIR(info.st_mode))
        return flush(path, false);
    const QStringList names = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!flushTree(path + QLatin1Char('/') + name))
            return false;
    }
    return flush(path, true);
}

// The bytes of the files at path and below it (links not followed).
qint64 bytesBelow(const QString &path)
{
    struct stat info;
    if (!lstatPath(path, info))
        return 0;
    if (S_ISREG(info.st_mode))
        return qint64(info.st_size);
    if (!S_ISDIR(info.st_mode))
        return 0;
    qint64 bytes = 0;
    const QStringList names = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        bytes += bytesBelow(path + QLatin1Char('/') + name);
    return bytes;
}

// The paths, relative to root, of root and of every entry below it (links
// not followed); empty when root does not exist.
QSet<QString> entriesBelow(const QString &root, const QString &relative = QString())
{
    QSet<QString> entries;
    const QString path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    struct stat info;
    if (!lstatPath(path, info))
        return entries;
    entries.insert(relative);
    if (!S_ISDIR(info.st_mode))
        return entries;
    const QStringList names = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        entries
            += entriesBelow(root, relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
    return entries;
}

// Removes what lies below root now but was not in before (entriesBelow of
// the time before): what a copy made, never what was there. True when it
// removed anything.
bool removeAdded(const QString &root, const QSet<QString> &before, QWidget *parent,
    const QString &relative = QString())
{
    const QString path = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    struct stat info;
    if (!lstatPath(path, info))
        return false;
    if (!before.contains(relative))
        return vo::FileManip::remove(path, parent);
    if (!S_ISDIR(info.st_mode))
        return false;
    bool removed = false;
    const QStringList names = QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        removed |= removeAdded(
            root, before, parent, relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
    }
    return removed;
}

QString listed(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(QLatin1Char('\n'));
}

} // namespace

bool onSameFileSystem(const QString &path, const QString &folder)
{
    struct stat item;
    struct stat target;
    return lstatPath(path, item) && ::stat(encoded(folder).constData(), &target) == 0
        && item.st_dev == target.st_dev;
}

CrossDeviceMove moveAcrossFileSystems(
    const QStringList &files, const QString &folder, QWidget *dialogParent)
{
    // The copy processes events: the window may go away meanwhile, and the
    // boxes after it then have none.
    const QPointer<QWidget> parent(dialogParent);
    CrossDeviceMove result;
    QStringList targets;
    // A folder of the same name there before receives the copy's entries
    // among its own.
    QList<QSet<QString>> before;
    for (const QString &file : files) {
        targets << QDir(folder).filePath(QFileInfo(file).fileName());
        before << entriesBelow(targets.last());
    }

    QStringList list = files;
    bool ran = false;
    bool cancelled = false;
    {
        CancelWatch watch(parent.data());
        ran = vo::FileManip::copyFileList(list, folder, parent, false);
        cancelled = watch.cancelled();
    }

    QStringList incomplete;
    if (ran && !cancelled) {
        // The library's dialog has closed; the check reads every byte once
        // more, under a dialog of the move's own.
        qint64 total = 0;
        for (const QString &file : files)
            total += bytesBelow(file);
        TransferProgress progress(QCoreApplication::translate("CrossDeviceMove", "Move"),
            QCoreApplication::translate("CrossDeviceMove", "Checking the copies in %1…")
                .arg(QDir::toNativeSeparators(folder)),
            total, parent.data());
        for (int i = 0; i < files.size() && !progress.cancelled(); ++i) {
            if (!sameTree(files.at(i), targets.at(i), &progress) || !flushTree(targets.at(i)))
                incomplete << files.at(i);
        }
        if (progress.cancelled()) {
            cancelled = true;
            incomplete.clear();
        } else if (incomplete.isEmpty() && !flush(folder, true)) {
            incomplete << folder;
        }
    }

    if (!ran || cancelled || !incomplete.isEmpty()) {
        // Only what this move made goes away again.
        bool removed = false;
        for (int i = 0; i < files.size(); ++i)
            removed |= removeAdded(targets.at(i), before.at(i), parent);
        QString text;
        if (cancelled)
            text = QCoreApplication::translate("CrossDeviceMove", "The move to %1 was cancelled.")
                       .arg(QDir::toNativeSeparators(folder));
        else if (!ran)
            text = QCoreApplication::translate("CrossDeviceMove", "Nothing was moved to %1.")
                       .arg(QDir::toNativeSeparators(folder));
        else
            text = QCoreApplication::translate("CrossDeviceMove",
                "The move to %1 did not complete: these items could not be copied "
                "completely:\n%2")
                       .arg(QDir::toNativeSeparators(folder), listed(incomplete));
        text += QLatin1Char('\n')
            + QCoreApplication::translate("CrossDeviceMove", "Every original is still in place.");
        if (removed)
            text += QLatin1Char('\n')
                + QCoreApplication::translate(
                    "CrossDeviceMove", "The copies made were removed again.");
        QMessageBox::warning(parent, QCoreApplication::translate("CrossDeviceMove", "Move"), text);
        return result;
    }

    QStringList notRemoved;
    for (int i = 0; i < files.size(); ++i) {
        if (vo::FileManip::remove(files.at(i), parent))
            result.moved.append({ files.at(i), targets.at(i) });
        else
            notRemoved << files.at(i);
    }
    result.complete = notRemoved.isEmpty();
    if (!notRemoved.isEmpty()) {
        QMessageBox::warning(parent, QCoreApplication::translate("CrossDeviceMove", "Move"),
            QCoreApplication::translate("CrossDeviceMove",
                "Everything was copied to %1, but these originals could not be removed:\n%2")
                .arg(QDir::toNativeSeparators(folder), listed(notRemoved)));
    }
    return result;
}

} // namespace panes
