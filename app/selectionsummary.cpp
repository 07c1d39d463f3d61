#include "selectionsummary.h"

#include "filemanip.h"

#include <QCoreApplication>
#include <QLocale>

namespace panes {

QString selectionSummary(const QStringList &files)
{
    if (files.isEmpty())
        return QString();
    qint64 total = 0;
    for (const QString &file : files)
        total += vo::FileManip::size(file);
    const QString size = QLocale().formattedDataSize(total);
    if (files.size() == 1)
        return QCoreApplication::translate("Selection", "1 item selected, %1").arg(size);
    return QCoreApplication::translate("Selection", "%1 items selected, %2")
        .arg(files.size())
        .arg(size);
}

} // namespace panes
