/*
 * Runs the library's move between file systems and turns its outcome for each item into one result
 * and at most one message box. While the library works, a callback feeds a second progress dialog
 * for the check of the copies. Afterwards the outcomes are sorted into moved, copied but not
 * removed, and failed; these groups decide whether the move counts as complete and which text the
 * user sees.
 */
#include "crossdevicemove.h"

#include "filemanip.h"
#include "transferprogress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>

#include <memory>

#include <sys/stat.h>

namespace panes {

namespace {

QString listed(const QStringList &paths)
{
    QStringList shown;
    for (const QString &path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(QLatin1Char('\n'));
}

QString moveTitle()
{
    return QCoreApplication::translate("CrossDeviceMove", "Move");
}

} // namespace

bool onSameFileSystem(const QString &path, const QString &folder)
{
    // lstat looks at the item itself, since a rename moves a link and not what it leads to; stat
    // follows a link in folder, because the items land where it points.
    struct stat item;
    struct stat target;
    return ::lstat(QFile::encodeName(path).constData(), &item) == 0
        && ::stat(QFile::encodeName(folder).constData(), &target) == 0
        && item.st_dev == target.st_dev;
}

CrossDeviceMove moveAcrossFileSystems(
    const QStringList &files, const QString &folder, QWidget *dialogParent, bool autoRename)
{
    // The move processes events: the window may go away meanwhile, and the
    // boxes after it then have none.
    const QPointer<QWidget> parent(dialogParent);
    // The library's check of the copies reads every byte once more, under a
    // dialog of the move's own once the copy's dialog has closed.
    std::unique_ptr<TransferProgress> check;
    qint64 checked = 0;
    const auto showCheck = [&](qint64 done, qint64 total) {
        // Created at the first report, so no check dialog appears when the move ends before any
        // checking.
        if (!check)
            check.reset(new TransferProgress(moveTitle(),
                QCoreApplication::translate("CrossDeviceMove", "Checking the copies in %1…")
                    .arg(QDir::toNativeSeparators(folder)),
                total, parent.data()));
        // The library reports a running total, but the dialog takes increments: reports of 100 and
        // then 250 bytes advance it by 100 and 150. A report without new bytes only asks whether
        // the user cancelled.
        const qint64 step = done - checked;
        checked = done;
        return step == 0 ? !check->cancelled() : check->advance(step);
    };
    QStringList list = files;
    QList<vo::FileManip::ItemOutcome> outcomes;
    const bool ran = vo::FileManip::moveFileListAcross(
        list, folder, parent, false, autoRename, false, &outcomes, showCheck);
    // Closes the check dialog before any message box opens.
    check.reset();

    CrossDeviceMove result;
    QStringList failed;
    QStringList notRemoved;
    bool copiesRemoved = false;
    for (const vo::FileManip::ItemOutcome &outcome : std::as_const(outcomes)) {
        switch (outcome.result) {
        case vo::FileManip::ItemOutcome::Moved:
        case vo::FileManip::ItemOutcome::Replaced:
            result.moved.append({ outcome.source, outcome.target });
            break;
        // The copy exists but its original stayed, so the item is kept out of result.moved and
        // named in the warning below.
        case vo::FileManip::ItemOutcome::Copied:
            notRemoved << outcome.source;
            break;
        case vo::FileManip::ItemOutcome::Failed:
            failed << outcome.source;
            // A target path on a failed or skipped item is taken to mean that a copy had been
            // made, which adds the closing sentence about removed copies.
            copiesRemoved |= !outcome.target.isEmpty();
            break;
        case vo::FileManip::ItemOutcome::Skipped:
            copiesRemoved |= !outcome.target.isEmpty();
            break;
        }
    }

    // Holds when each item at least arrived. Of three files, two moved and one only copied give 2
    // + 1 = 3: the warning names the third and complete stays false. An empty list is excluded, as
    // 0 = 0 would otherwise count as complete.
    if (result.moved.size() + notRemoved.size() == files.size() && !files.isEmpty()) {
        result.complete = notRemoved.isEmpty();
        if (!notRemoved.isEmpty())
            QMessageBox::warning(parent, moveTitle(),
                QCoreApplication::translate("CrossDeviceMove",
                    "Everything was copied to %1, but these originals could not be removed:\n%2")
                    .arg(QDir::toNativeSeparators(folder), listed(notRemoved)));
        return result;
    }

    QString text;
    // Failures come first: the text about a cancelled move is used only when no item failed.
    if (!failed.isEmpty())
        text = QCoreApplication::translate("CrossDeviceMove",
            "The move to %1 did not complete: these items could not be copied "
            "completely:\n%2")
                   .arg(QDir::toNativeSeparators(folder), listed(failed));
    else if (ran)
        text = QCoreApplication::translate("CrossDeviceMove", "The move to %1 was cancelled.")
                   .arg(QDir::toNativeSeparators(folder));
    else
        text = QCoreApplication::translate("CrossDeviceMove", "Nothing was moved to %1.")
                   .arg(QDir::toNativeSeparators(folder));
    text += QLatin1Char('\n')
        + QCoreApplication::translate("CrossDeviceMove", "Every original is still in place.");
    if (copiesRemoved)
        text += QLatin1Char('\n')
            + QCoreApplication::translate("CrossDeviceMove", "The copies made were removed again.");
    QMessageBox::warning(parent, moveTitle(), text);
    return result;
}

} // namespace panes
