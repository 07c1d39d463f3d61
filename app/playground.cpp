/*
 * Lays out two sample folders below one root and fills them with small files, a picture and one
 * large file. at() only joins paths; ensure() is what touches the disk, through fill() when the
 * root is missing and otherwise through makeDir() alone. The helpers share one convention: true on
 * success, false with a message in error, so that calls chained with && stop at the first failure
 * and keep its message.
 */
#include "playground.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace panes {

namespace {

bool writeFile(const QString &path, const QByteArray &content, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        *error = QCoreApplication::translate("Playground", "Cannot write %1: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

bool makeDir(const QString &path, QString *error)
{
    // mkpath() makes missing parents too and succeeds on a folder that is already there, so
    // ensure() can call this on every start.
    if (QDir().mkpath(path))
        return true;
    *error = QCoreApplication::translate("Playground", "Cannot create the folder %1.")
                 .arg(QDir::toNativeSeparators(path));
    return false;
}

// Bytes that look like a binary file and differ along the file, so that a
// broken copy cannot pass a comparison by chance.
QByteArray largeContent(qint64 size)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run. It must not be zero: shifts and XORs of zero
    // stay zero, and the whole file would be.
    quint32 state = 2463534242u;
    for (int i = 0; i < bytes.size(); ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = char(state & 0xff);
    }
    return bytes;
}

QByteArray pictureContent()
{
    QImage image(96, 64, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x6f, 0xb5));
    QPainter painter(&image);
    // The circle sits in the middle of the 96 x 64 image: 28 + 40 / 2 = 48 and 12 + 40 / 2 = 32.
    painter.setBrush(QColor(0xf2, 0xc1, 0x4e));
    painter.drawEllipse(28, 12, 40, 40);
    // Painting has to be finished before the image is read for saving.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool fill(const Playground &playground, QString *error)
{
    const QString left = playground.left;
    const QString right = playground.right;
    // Folders come first because writeFile() creates none; Projects/Archive brings Left and
    // Projects with it. The size of large.bin in table.csv is a literal, 24 * 1024 * 1024 =
    // 25165824, and has to follow largeFileSize when that changes.
    return makeDir(left + QStringLiteral("/Projects/Archive"), error) && makeDir(right, error)
        && writeFile(left + QStringLiteral("/notes.txt"),
            QByteArrayLiteral("Drag these files to the other pane.\n"
                              "Ctrl copies, Shift moves, no key asks.\n"),
            error)
        && writeFile(left + QStringLiteral("/table.csv"),
            QByteArrayLiteral("name,size\nnotes.txt,64\nlarge.bin,25165824\n"), error)
        && writeFile(left + QStringLiteral("/picture.png"), pictureContent(), error)
        && writeFile(
            left + QStringLiteral("/large.bin"), largeContent(Playground::largeFileSize), error)
        && writeFile(
            left + QStringLiteral("/.hidden-settings"), QByteArrayLiteral("hidden=true\n"), error)
        && writeFile(left + QStringLiteral("/Projects/plan.md"),
            QByteArrayLiteral("# Plan\n\n- copy\n- move\n- rename\n"), error)
        && writeFile(left + QStringLiteral("/Projects/Archive/old.txt"),
            QByteArrayLiteral("An old note.\n"), error)
        && writeFile(
            right + QStringLiteral("/welcome.txt"), QByteArrayLiteral("Drop files here.\n"), error);
}

} // namespace

Playground Playground::at(const QString &base)
{
    Playground playground;
    playground.root = base + QStringLiteral("/playground");
    playground.left = playground.root + QStringLiteral("/Left");
    playground.right = playground.root + QStringLiteral("/Right");
    return playground;
}

bool Playground::ensure(QString *error) const
{
    // The root alone tells a first start from a later one, so sample files that the user deleted
    // do not come back.
    if (!QFileInfo::exists(root))
        return fill(*this, error);
    // Reused as the user left it; only the two folders the panes open must be there.
    return makeDir(left, error) && makeDir(right, error);
}

} // namespace panes
