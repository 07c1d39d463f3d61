#include "nametypes.h"

#include <QHash>
#include <QIODevice>
#include <QMimeDatabase>
#include <QMutexLocker>

namespace panes {

namespace {
// Stands in for a file's content: tells whether the MIME database wanted to
// read it, which it does exactly when the name does not settle the type.
class UnreadContent : public QIODevice {
public:
    UnreadContent() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool wanted() const { return m_wanted; }

protected:
    qint64 readData(char *, qint64) override
    {
        m_wanted = true;
        return 0;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_wanted = false;
};

// Room for the names of the largest folders a user keeps open; an entry
// is a name and two shared type handles.
constexpr int toldNames = 50000;
} // namespace

QString typeText(const QMimeType &type)
{
    const QString comment = type.comment();
    return comment.isEmpty() ? type.name() : comment;
}

NameTypes::NameTypes()
    : m_told(toldNames)
{
}

QMimeType NameTypes::shared(const QMimeType &type)
{
    auto known = m_types.constFind(type.name());
    if (known == m_types.constEnd()) {
        known = m_types.insert(type.name(), type);
        m_texts.insert(type.name(), typeText(type));
    }
    return *known;
}

NameTypes::Told NameTypes::tell(const QString &fileName)
{
    {
        const QMutexLocker lock(&m_lock);
        if (const Told *told = m_told.object(fileName))
            return *told;
    }
    // Asked outside the lock: the database has its own, and another thread
    // asking for the same name meanwhile only does the same work.
    const QMimeDatabase database;
    UnreadContent content;
    const QMimeType byName = database.mimeTypeForFileNameAndData(fileName, &content);
    const QMimeType byExtension = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const QMutexLocker lock(&m_lock);
    Told told;
    told.byName = shared(byName);
    told.byNameText = m_texts.value(told.byName.name());
    told.contentWanted = content.wanted();
    told.byExtension = shared(byExtension);
    m_told.insert(fileName, new Told(told));
    return told;
}

} // namespace panes
