#include "filemodel.h"

#include <QLocale>

namespace panes {

FileModel::FileModel(QObject *parent)
    : QFileSystemModel(parent)
{
}

void FileModel::sort(int column, Qt::SortOrder order)
{
    const QLocale locale;
    if (locale.language() != QLocale::C) {
        QFileSystemModel::sort(column, order);
        return;
    }
    // The model's collator takes the default locale when it sorts; the
    // English one's collation orders numbers by value. Only the sort sees it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFileSystemModel::sort(column, order);
    QLocale::setDefault(locale);
}

} // namespace panes
