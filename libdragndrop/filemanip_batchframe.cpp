// The steps that the copy and the move of a list share: the question that
// names the items and the check of the receiving folder. Each operation
// brings its own titles, texts and records.

#include "filemanip_p.h"

#include "fileutils.h"

#include <QDir>
#include <QFileInfo>

namespace vo {
namespace filemanip_p {

// Puts together the confirmation text for a list of items and tests, in a fixed order, whether the
// receiving folder can take them. The two functions share no state: the caller hands in its own
// texts, and nameOf turns each path into the name shown. The first folder test that fails reports
// it and ends the check.
QString itemQuestion(const QStringList &files, const QString &destDir,
    const ItemQuestionTexts &texts, QString (*nameOf)(const QString &))
{
    const int count = int(files.size());
    QString text;
    if (count == 1) {
        text = texts.single.arg(shownPath(nameOf(files.first()), false));
    } else if (namesEachItem(count)) {
        text = texts.listStart.arg(shownPath(nameOf(files.first()), true));
        // First and last are written outside the loop: three items run it once, for index 1, and
        // two items skip it.
        for (int i = 1; i < count - 1; ++i)
            text += QObject::tr("%1,\n").arg(shownPath(nameOf(files.at(i)), true));
        text += QObject::tr("and %1,\n\n").arg(shownPath(nameOf(files.last()), true));
    } else {
        text = texts.counted.arg(count);
    }
    return text + QObject::tr("in %1, are you sure?").arg(shownPath(QDir(destDir).path(), false));
}

bool receivesItems(const QString &destDir, QWidget *boxParent, const ReceivingFolderTexts &texts,
    const LocationInfo &reportedAt)
{
    const QFileInfo destInfo(destDir);
    // Tested before isDir(), which is also false for a missing path and would report it as no
    // directory. A link whose target is gone counts as missing.
    if (!destInfo.exists()) {
        // missingText and missingDetails go out as they come, so the caller fills in any path; the
        // details of the other two failures get destDir through their %1.
        FILEMANIP_REPORT_FAILURE_AT(reportedAt, boxParent, texts.missingTitle, texts.missingText,
            texts.messageId, texts.missingDetails);
        return false;
    }
    if (!destInfo.isDir()) {
        FILEMANIP_REPORT_FAILURE_AT(reportedAt, boxParent, texts.notFolderTitle,
            QObject::tr("Target %1 is not a directory.").arg(shownPath(destDir, false)),
            texts.messageId, texts.notFolderDetails.arg(destDir));
        return false;
    }
    if (!FileUtils::isWritable(destInfo)) {
        FILEMANIP_REPORT_FAILURE_AT(reportedAt, boxParent, texts.unwritableTitle,
            QObject::tr("Cannot write in directory %1.\n").arg(shownPath(destDir, false))
                + QObject::tr("Check permission."),
            texts.messageId, texts.unwritableDetails.arg(destDir));
        return false;
    }
    // Holds only for the moment of the test; a later write can still fail.
    return true;
}

} // namespace filemanip_p
} // namespace vo
