/*
 * Builds the status bar's translated texts from plain numbers and keeps no state between calls.
 * Both selection texts are empty for a count of zero or less and take their count phrase from one
 * helper, so that phrase reads the same during and after a measurement.
 */
#include "selectionsummary.h"

#include <QCoreApplication>
#include <QLocale>

namespace panes {

namespace {
QString itemCount(int count)
{
    // One item has a source text of its own, because translate is given no number here and so
    // picks no plural form.
    if (count == 1)
        return QCoreApplication::translate("Selection", "1 item selected");
    return QCoreApplication::translate("Selection", "%1 items selected").arg(count);
}
} // namespace

QString selectionSummary(int count, qint64 bytes, bool complete)
{
    if (count <= 0)
        return QString();
    const QString size = QLocale().formattedDataSize(bytes);
    if (!complete)
        return QCoreApplication::translate(
            "Selection", "%1, at least %2 (some folders could not be read)")
            .arg(itemCount(count), size);
    return QCoreApplication::translate("Selection", "%1, %2").arg(itemCount(count), size);
}

QString folderSummary(int folders, int files, qint64 freeBytes)
{
    const QString folderCount = folders == 1
        ? QCoreApplication::translate("Selection", "1 folder")
        : QCoreApplication::translate("Selection", "%1 folders").arg(folders);
    const QString fileCount = files == 1
        ? QCoreApplication::translate("Selection", "1 file")
        : QCoreApplication::translate("Selection", "%1 files").arg(files);
    // Zero is a known amount and is still shown as free; only a negative one drops the third part.
    if (freeBytes < 0)
        return QCoreApplication::translate("Selection", "%1, %2").arg(folderCount, fileCount);
    return QCoreApplication::translate("Selection", "%1, %2, %3 free")
        .arg(folderCount, fileCount, QLocale().formattedDataSize(freeBytes));
}

QString selectionMeasuringSummary(int count)
{
    if (count <= 0)
        return QString();
    return QCoreApplication::translate("Selection", "%1, measuring…").arg(itemCount(count));
}

} // namespace panes
