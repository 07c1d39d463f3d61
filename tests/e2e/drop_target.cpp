// A drop target of another process for the end-to-end tests: a window that
// accepts drops of URLs or text and prints what it received, one line each,
// as another application would read it through QMimeData.
//
//   dragndrop-drop-target X Y WIDTH HEIGHT
//
// Prints "ready X Y" (the screen point of its centre) once it is shown,
// "accepted" when a drag enters, then for each drop "formats ...", "url ..."
// (as QUrl encodes it), "path ..." (the local file), "text ..." (with line
// breaks as "\n") and "dropped".

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

class DropTarget : public QWidget {
public:
    DropTarget()
    {
        setWindowTitle(QStringLiteral("Drop Target"));
        setAcceptDrops(true);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        QTimer::singleShot(200, this, [this]() {
            const QPoint centre = mapToGlobal(rect().center());
            printLine(QStringLiteral("ready %1 %2").arg(centre.x()).arg(centre.y()));
        });
    }
    void dragEnterEvent(QDragEnterEvent *event) override
    {
        if (event->mimeData()->hasUrls() || event->mimeData()->hasText()) {
            event->acceptProposedAction();
            printLine(QStringLiteral("accepted"));
        }
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override
    {
        const QMimeData *payload = event->mimeData();
        printLine(QStringLiteral("formats ") + payload->formats().join(QLatin1Char(' ')));
        const QList<QUrl> urls = payload->urls();
        for (const QUrl &url : urls) {
            printLine(QStringLiteral("url ") + QString::fromLatin1(url.toEncoded()));
            printLine(QStringLiteral("path ") + url.toLocalFile());
        }
        QString text = payload->text();
        printLine(QStringLiteral("text ") + text.replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        event->acceptProposedAction();
        printLine(QStringLiteral("dropped"));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5)
        return 2;
    DropTarget target;
    target.setGeometry(
        args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt(), args.at(4).toInt());
    target.show();
    return app.exec();
}
