// The shipped German translation: it covers every text of the library and
// the application that the build extracts, keeps each text's placeholders and
// the blanks at its ends (the library joins pieces), and the application
// shows the library's boxes in German when the locale asks for it.

#include "boxanswerer.h"
#include "filemanip.h"
#include "iconpane.h"
#include "testmain.h"
#include "translations.h"
#include "treebuilder.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// One entry of a .ts file. An entry counts as translated only when finished is set and the
// translation isn't empty; germanCoversEveryText checks both.
struct Message {
    QString translation;
    bool finished = false;
};

// (context, source) -> translation of one .ts file.
using Catalogue = QHash<QPair<QString, QString>, Message>;

// Fills catalogue in a single pass over the XML, relying on the element order of .ts files: a
// context's name comes before its messages, and each source before its translation. Returns false
// with error set if the file can't be opened or parsed; entries read before a parse error stay in
// catalogue. A pair that occurs twice keeps the later translation.
bool readCatalogue(const QString &path, Catalogue *catalogue, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The context holds for all following messages until the next name element replaces it.
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            Message message;
            // The attributes have to be read before readElementText(), which moves the reader on
            // to the end tag. Any type at all, such as "unfinished", marks the entry as not
            // finished.
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            message.finished = type.isEmpty();
            message.translation = xml.readElementText();
            catalogue->insert(qMakePair(context, source), message);
        }
    }
    // A parse error ends the loop just as the end of the document does, so only this check tells
    // the two apart.
    if (xml.hasError()) {
        *error = path + QStringLiteral(": ") + xml.errorString();
        return false;
    }
    return true;
}

// Sorted, so that a translation may reorder its placeholders but not drop or repeat one: "%2: %1"
// and "%1: %2" both give %1, %2, while "%1 %1" gives %1 twice. Only one digit is taken, so "%10"
// counts as "%1".
QStringList placeholders(const QString &text)
{
    QStringList found;
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.sort();
    return found;
}

// The pattern also matches nothing at all, so a text without leading blanks gives an empty string.
QString leadingBlanks(const QString &text)
{
    return QRegularExpression(QStringLiteral("^\\s*")).match(text).captured();
}

QString trailingBlanks(const QString &text)
{
    return QRegularExpression(QStringLiteral("\\s*$")).match(text).captured();
}

} // namespace

// Qt Test runs the slots in the order declared here, so the English check comes before
// germanBoxesOfTheLibrary installs German, which that test doesn't take back.
class TestAppTranslations : public QObject {
    Q_OBJECT
private slots:
    void englishNeedsNoTranslation();
    void germanCoversEveryText();
    void germanBoxesOfTheLibrary();
};

void TestAppTranslations::englishNeedsNoTranslation()
{
    QVERIFY(!panes::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates),
        QStringLiteral(DRAGNDROP_TRANSLATIONS_BUILD_DIR)));
    // Without a matching translation tr() returns the source text itself.
    QCOMPARE(QObject::tr("Copy confirmation!"), QStringLiteral("Copy confirmation!"));
}

void TestAppTranslations::germanCoversEveryText()
{
    Catalogue extracted;
    Catalogue german;
    QString error;
    QVERIFY2(readCatalogue(QStringLiteral(DRAGNDROP_TRANSLATION_TEMPLATE), &extracted, &error),
        qPrintable(error));
    QVERIFY2(readCatalogue(QStringLiteral(DRAGNDROP_TRANSLATIONS_BUILD_DIR "/dragndrop_de.ts"),
                 &german, &error),
        qPrintable(error));
    // The library's texts are there (a sample of its families).
    for (const char *source :
        { "Copy confirmation!", "Move confirmation!", "Rename failed", "Remove failed" })
        QVERIFY2(
            extracted.contains(qMakePair(QStringLiteral("QObject"), QString::fromUtf8(source))),
            source);

    // Problems are collected rather than checked one by one, so that a single run names every
    // faulty text.
    QStringList problems;
    // The walk goes over the extracted texts, so an entry found only in the German file is not
    // reported.
    for (auto it = extracted.cbegin(); it != extracted.cend(); ++it) {
        const QString where
            = it.key().first + QStringLiteral(" \"") + it.key().second + QLatin1Char('"');
        const auto found = german.constFind(it.key());
        // The test against cend() comes first because found may not be dereferenced when the text
        // is missing.
        if (found == german.cend() || !found->finished || found->translation.isEmpty()) {
            problems << QStringLiteral("untranslated: ") + where;
            continue;
        }
        const QString &source = it.key().second;
        const QString &translation = found->translation;
        if (placeholders(source) != placeholders(translation))
            problems << QStringLiteral("placeholders differ: ") + where;
        if (leadingBlanks(source) != leadingBlanks(translation)
            || trailingBlanks(source) != trailingBlanks(translation))
            problems << QStringLiteral("blanks at the ends differ: ") + where;
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// The box list grows through the whole test: the failed rename is box 0, the move question 1, and
// the two failed moves 2 and 3. Each expected answer is queued before the call that opens its box.
void TestAppTranslations::germanBoxesOfTheLibrary()
{
    QVERIFY(panes::installTranslations(QLocale(QLocale::German, QLocale::Germany),
        QStringLiteral(DRAGNDROP_TRANSLATIONS_BUILD_DIR)));
    TreeBuilder tree;
    QVERIFY(tree.isValid());
    const QString a = tree.file(QStringLiteral("a.txt"), QByteArray("a"));
    const QString b = tree.file(QStringLiteral("b.txt"), QByteArray("b"));
    const QString target = tree.dir(QStringLiteral("target"));

    BoxAnswerer boxes;
    boxes.expect(QMessageBox::Ok);
    QVERIFY(!vo::FileManip::rename(a, b, nullptr));
    // Cancelling leaves a.txt in place, and the later move still needs it.
    boxes.expect(QMessageBox::Cancel);
    QStringList files { a };
    QVERIFY(!vo::FileManip::moveFileList(files, target, nullptr, true, false, true));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().at(0).title, QStringLiteral("Umbenennen fehlgeschlagen"));
    QCOMPARE(boxes.boxes().at(0).text, QStringLiteral("Die Datei b.txt existiert bereits."));
    // The move question is joined from pieces, each translated by itself.
    QCOMPARE(boxes.boxes().at(1).title, QStringLiteral("Verschieben bestätigen!"));
    QCOMPARE(boxes.boxes().at(1).text,
        QStringLiteral("Sie verschieben gleich a.txt nach %1. Sind Sie sicher?").arg(target));

    // A failed move is told with translated pieces, its kind word included.
    TreeBuilder otherFileSystem(QStringLiteral("/dev/shm"));
    // The moves below have to fail, which relies on /dev/shm being another file system than the
    // first tree's.
    QVERIFY(otherFileSystem.isValid());
    tree.file(QStringLiteral("folder/inner.txt"), QByteArray("i"));
    QStringList across { a, tree.path(QStringLiteral("folder")) };
    boxes.expect(QMessageBox::Ok);
    // One box for the file and one for the folder: the first failure doesn't end the list.
    boxes.expect(QMessageBox::Ok);
    QVERIFY(
        vo::FileManip::moveFileList(across, otherFileSystem.root(), nullptr, false, false, false));
    VERIFY_BOXES(boxes);
    QCOMPARE(boxes.boxes().at(2).title, QStringLiteral("Verschieben fehlgeschlagen"));
    QCOMPARE(
        boxes.boxes().at(2).text, QStringLiteral("Datei %1 kann nicht verschoben werden.").arg(a));
    QCOMPARE(boxes.boxes().at(2).informativeText,
        QStringLiteral("Bitte prüfen Sie die Berechtigungen für Datei und die übergeordneten "
                       "Verzeichnisse."));
    QCOMPARE(boxes.boxes().at(3).text,
        QStringLiteral("Verzeichnis %1 kann nicht verschoben werden.")
            .arg(tree.path(QStringLiteral("folder"))));
    QCOMPARE(boxes.boxes().at(3).informativeText,
        QStringLiteral("Bitte prüfen Sie die Berechtigungen für Verzeichnis und die "
                       "übergeordneten Verzeichnisse."));

    // The application's own texts follow.
    panes::IconPane pane(QStringLiteral("left"));
    // The pane is built after the translations were installed, so its actions can take their
    // German texts as they are created.
    QStringList actions;
    for (QAction *action : pane.findChildren<QAction *>())
        actions << action->text();
    QVERIFY2(actions.contains(QStringLiteral("Hoch")), qPrintable(actions.join(QLatin1Char(','))));
}

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
DRAGNDROP_TEST_MAIN(TestAppTranslations)
#include "tst_app_translations.moc"
