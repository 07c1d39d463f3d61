#ifndef DRAGNDROP_TREELAYOUT_H
#define DRAGNDROP_TREELAYOUT_H

#include "treebuilder.h"

#include <QStringList>

// Builds a fixture from short entries, so that a table row can state its tree:
//   "a/b/"        a folder
//   "a/f.txt"     a file whose content is its own relative path
//   "a/f.bin=N"   a file of N bytes
//   "a/l->target" a symbolic link whose target text is target
//   "a/p|"        a FIFO
//   "a!0555"      chmod, applied after every entry exists
inline void buildTree(TreeBuilder &tree, const QStringList &entries)
{
    QStringList modes;
    for (const QString &entry : entries) {
        const int link = entry.indexOf(QLatin1String("->"));
        const int size = entry.lastIndexOf(QLatin1Char('='));
        if (entry.contains(QLatin1Char('!')))
            modes.append(entry);
        else if (link > 0)
            tree.symlink(entry.left(link), entry.mid(link + 2));
        else if (entry.endsWith(QLatin1Char('/')))
            tree.dir(entry);
        else if (entry.endsWith(QLatin1Char('|')))
            tree.fifo(entry.chopped(1));
        else if (size > 0)
            tree.file(entry.left(size), entry.mid(size + 1).toLongLong());
        else
            tree.file(entry, entry.toUtf8());
    }
    for (const QString &entry : modes) {
        const int mark = entry.lastIndexOf(QLatin1Char('!'));
        tree.chmod(entry.left(mark), entry.mid(mark + 1).toInt(nullptr, 8));
    }
}

#endif
