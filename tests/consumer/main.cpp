#include <DragNDrop/FileManip>
#include <DragNDrop/VoUriDrag>
#include <DragNDrop/WFileIconDrag>
#include <DragNDrop/filemanip.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

// Measures a small tree and encodes a path, as a host would, and says whether
// the installed library gave the expected answers. Exit 0 only when it did.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("sub folder/a#b.txt")));
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("sub folder"))
        || !file.open(QIODevice::WriteOnly) || file.write("12345") != 5)
        return 2;
    file.close();

    const qint64 size = vo::FileManip::size(dir.path());
    const QByteArray uri = vo::VoUriDrag::localFileToUri(QStringLiteral("/tmp/sub folder/a#b.txt"));
    vo::WFileIconDrag drag(nullptr);
    drag.append(vo::IconDragItem(), QRect(), QRect(), QStringLiteral("/tmp/x"));
    QStringList decoded;
    const bool decodedOk = vo::VoUriDrag::decodeLocalFiles(&drag, decoded);

    out << "size " << size << "\nuri " << uri << "\ndecoded " << decoded.join(QLatin1Char(','))
        << Qt::endl;
    const bool ok = size == 5 && uri == "file:///tmp/sub%20folder/a%23b.txt" && decodedOk
        && decoded == QStringList { QStringLiteral("/tmp/x") };
    return ok ? 0 : 1;
}
