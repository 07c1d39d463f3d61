#ifndef PANES_NAMETYPES_H
#define PANES_NAMETYPES_H

#include <QHash>
#include <QList>
#include <QMimeType>
#include <QMutex>
#include <QString>

namespace panes {

// What a file's name alone tells of its MIME type, kept by name. The
// database's glob matching costs about a tenth of a millisecond a name, and
// the model asks for the icon and the type of a row again at each change of
// it; the folder feed's listing thread asks here first for the names it
// hands over, so that the GUI thread finds them told. Safe on any thread.
class NameTypes {
public:
    struct Told {
        // QMimeDatabase::mimeTypeForFile(name, MatchExtension): the icon's.
        QMimeType byExtension;
        // mimeTypeForFileNameAndData with the content left unread, and the
        // text that names it (typeText).
        QMimeType byName;
        QString byNameText;
        // The name leaves the type open: only the content settles it.
        bool contentWanted = false;
    };

    NameTypes();

    Told tell(const QString &fileName);
    // typeText(type), one string for every file of that type.
    QString text(const QMimeType &type);

private:
    // Each lookup makes a type object of its own, which loads its texts
    // when first asked: names share one object and one text for each type.
    // Call with m_lock held.
    QMimeType shared(const QMimeType &type);

    QMutex m_lock;
    // Each name keeps the number of what it told among m_kinds: names of a
    // folder tell a handful of different answers.
    QHash<QString, int> m_told;
    QList<Told> m_kinds;
    QHash<QString, QMimeType> m_types;
    QHash<QString, QString> m_texts;
};

// How the details view names a type: its comment, its name where it has
// none.
QString typeText(const QMimeType &type);

} // namespace panes

#endif
