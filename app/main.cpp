// The icon-pane file manager: two panes of icons between which files are
// copied and moved by drag and drop or through the clipboard, with the
// library doing every file operation.

#include "appsettings.h"
#include "eventgaps.h"
#include "iconpane.h"
#include "iconprovider.h"
#include "mainwindow.h"
#include "playground.h"
#include "positionreport.h"
#include "translations.h"

#include "qtlogsink.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

namespace {

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("DragNDrop"));
    QCoreApplication::setApplicationName(QStringLiteral("dragndrop-panes"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DRAGNDROP_PANES_VERSION));
    // The library's records go to Qt's logging (category dragndrop.filemanip),
    // where QT_LOGGING_RULES and message handlers reach them.
    vo::QtLogSink::install();
    panes::chooseIconTheme();
    // Under share/, by the same path from the program in the build tree and
    // once installed.
    panes::installTranslations(QLocale(),
        QCoreApplication::applicationDirPath()
            + QStringLiteral("/" DRAGNDROP_PANES_TRANSLATIONS_FROM_BINDIR));

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "main", "Two icon panes between which files are copied and moved."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("folders"),
        QCoreApplication::translate("main",
            "One or two folders to open; without, those of the last run or the playground."),
        QStringLiteral("[left [right]]"));
    // For the end-to-end tests; not shown by --help.
    QCommandLineOption report(QStringLiteral("report"),
        QCoreApplication::translate(
            "main", "Print icon positions, accepted drags and shown dialogs on standard output."));
    report.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(report);
    parser.process(app);

    QStringList folders = parser.positionalArguments();
    if (folders.size() > 2) {
        printLine(stderr, QCoreApplication::translate("main", "At most two folders, please."));
        return 2;
    }
    for (const QString &folder : std::as_const(folders)) {
        if (!QFileInfo(folder).isDir()) {
            printLine(stderr,
                QCoreApplication::translate("main", "There is no folder %1.")
                    .arg(QDir::toNativeSeparators(folder)));
            return 2;
        }
    }

    panes::MainWindow window;
    if (folders.isEmpty()) {
        // A remembered folder that has gone gives way to its nearest parent;
        // the other pane keeps its own.
        const QStringList remembered = panes::AppSettings::paneFolders();
        folders = panes::AppSettings::existingPaneFolders();
        for (int i = 0; i < folders.size(); ++i) {
            if (folders.at(i) != QDir::cleanPath(remembered.at(i)))
                window.showNotice(QCoreApplication::translate(
                    "main", "%1 of the last run is no longer there; showing %2.")
                                      .arg(QDir::toNativeSeparators(remembered.at(i)),
                                          QDir::toNativeSeparators(folders.at(i))));
        }
    }
    if (folders.isEmpty()) {
        const panes::Playground playground = panes::Playground::at(
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        QString error;
        if (!playground.ensure(&error)) {
            printLine(stderr, error);
            QMessageBox::critical(
                nullptr, QCoreApplication::translate("main", "Playground"), error);
            return 1;
        }
        const QString where = QDir::toNativeSeparators(playground.root);
        printLine(stdout, QCoreApplication::translate("main", "Playground: %1").arg(where));
        window.setLocationNote(QCoreApplication::translate("main", "Playground: %1").arg(where));
        folders << playground.left << playground.right;
    }
    if (folders.size() == 1)
        folders << folders.first();
    window.leftPane()->setFolder(folders.at(0));
    window.rightPane()->setFolder(folders.at(1));

    // For measurements: how long events wait while the window works.
    const QString gapLog = qEnvironmentVariable("DRAGNDROP_PANES_EVENT_GAPS");
    if (!gapLog.isEmpty())
        new panes::EventGapLog(gapLog, &window);
    if (parser.isSet(report))
        new panes::PositionReport(window.leftPane(), window.rightPane(), &window);
    window.show();
    return app.exec();
}
