#ifndef DRAGNDROP_TREEBUILDER_H
#define DRAGNDROP_TREEBUILDER_H

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Builds files and folders below a fresh temporary folder. Paths are relative
// to root(). Permission changes are undone when the builder goes away, so the
// folder can always be deleted.
class TreeBuilder {
public:
    // base: the folder in which the temporary folder is made (default: the
    // system's temporary folder).
    explicit TreeBuilder(const QString &base = QString());
    ~TreeBuilder();
    TreeBuilder(const TreeBuilder &) = delete;
    TreeBuilder &operator=(const TreeBuilder &) = delete;

    bool isValid() const { return !m_root.isEmpty(); }
    QString root() const { return m_root; }
    QString path(const QString &relative) const;

    // A file of size bytes of a repeatable pattern (see pattern()); its
    // folders are made as needed.
    QString file(const QString &relative, qint64 size = 0);
    QString file(const QString &relative, const QByteArray &content);
    QString dir(const QString &relative);
    QString symlink(const QString &relative, const QString &target);
    QString fifo(const QString &relative);
    // chmod; the original mode comes back when the builder goes away.
    void chmod(const QString &relative, int mode);

    bool exists(const QString &relative) const; // lstat: broken links exist
    QByteArray read(const QString &relative) const;
    // Names in a folder, sorted, "." and ".." left out, hidden ones included.
    QStringList list(const QString &relative = QString()) const;
    // Every path below root, relative, sorted; folders end in "/".
    QStringList tree(const QString &relative = QString()) const;

    static QByteArray pattern(qint64 size, int seed = 0);

    // Makes every folder below root accessible again (used before deletion).
    void restorePermissions();

private:
    QString m_root;
    QList<QPair<QString, int>> m_changedModes;
};

// "@" in a table row stands for the fixture's root folder: the line, or the
// lines, with every "@" replaced by the builder's root.
QString rootedLine(QString line, const TreeBuilder &tree);
QStringList rooted(QStringList lines, const TreeBuilder &tree);

// Every entry below relative (as tree() lists it) with the content of each
// regular file, for comparing a whole tree before and after an operation.
QMap<QString, QByteArray> snapshot(const TreeBuilder &tree, const QString &relative = QString());

#endif
