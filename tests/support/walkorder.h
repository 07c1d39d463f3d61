#ifndef DRAGNDROP_WALKORDER_H
#define DRAGNDROP_WALKORDER_H

#include <QDir>
#include <QString>
#include <QStringList>

// The names of a folder's files and folders, hidden ones included, "." and
// ".." left out, in the order in which the walks of size, removal and copy
// meet them. Those sort each listing by name with case ignored, as the
// framework's folder listing does. QDir::NoSort does not mean "unsorted" (that
// is QDir::Unsorted): it tells entryList() to take the QDir's own sort, and a
// QDir made from a path sorts by QDir::Name | QDir::IgnoreCase, the same
// order.
inline QStringList walkOrder(const QString &folder)
{
    QStringList names = QDir(folder).entryList(
        QDir::Dirs | QDir::Files | QDir::Drives | QDir::Hidden, QDir::NoSort);
    names.removeAll(QStringLiteral("."));
    names.removeAll(QStringLiteral(".."));
    return names;
}

#endif
