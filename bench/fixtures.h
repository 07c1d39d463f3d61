#ifndef DRAGNDROP_BENCH_FIXTURES_H
#define DRAGNDROP_BENCH_FIXTURES_H

#include <QString>
#include <QStringList>

namespace bench {

// What a walk of a tree found; links are not followed.
struct TreeCount {
    bool exists = false;
    qint64 files = 0;
    qint64 dirs = 0; // the root included
    qint64 bytes = 0; // of the regular files
};

// Each returns false with a message in error. They are never timed.

// A file of that many bytes whose content differs from one MiB to the next.
bool writeBigFile(const QString &path, qint64 bytes, QString &error);

// root/gNN/dNNN/fNN: groups x foldersPerGroup folders of filesPerFolder files.
bool writeTree(const QString &root, int groups, int foldersPerGroup, int filesPerFolder,
    int fileSize, QString &error);

// dir/fNNNNN: count files of fileSize bytes; dir is created.
bool writeFlatFiles(const QString &dir, int count, int fileSize, QString &error);

// dir/NAME: count documents of 1 to 3 KiB of text, as a user's folder
// holds them, named by turns report-NNNNN.txt, data-NNNNN, page-NNNNN.html
// and notes-NNNNN (half of them tell their type by their name only); dir
// is created.
bool writeDocuments(const QString &dir, int count, QString &error);

bool makeDir(const QString &path, QString &error);
bool removeTree(const QString &path, QString &error); // rm -rf
bool copyTree(const QString &src, const QString &dest, QString &error); // cp -r
bool sameContent(const QString &a, const QString &b); // cmp -s

TreeCount countTree(const QString &path);

// Checks that everything in copy is whole: each folder is one of source
// and each file a regular file of source with the same bytes, and nothing
// else (a temporary file, a link) is there. Returns the first thing that is
// not so, empty when all is; files counts the files compared.
QString compareWithSource(const QString &copy, const QString &source, qint64 &files);

// Free bytes for an unprivileged writer on the file system of path, -1 when unknown.
qint64 freeBytes(const QString &path);

// Writes back what is dirty on the file system of path, so that a timed run
// does not pay for the previous run's writeback.
void syncFileSystem(const QString &path);

} // namespace bench

#endif
