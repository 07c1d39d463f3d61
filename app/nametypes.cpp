#include "nametypes.h"

#include <QHash>
#include <QIODevice>
#include <QMimeDatabase>
#include <QMutexLocker>

#include <algorithm>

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
// is a name and the number of its answer.
constexpr int toldNames = 50000;
} // namespace

QString typeText(const QMimeType &type)
{
    const QString comment = type.comment();
    return comment.isEmpty() ? type.name() : comment;
}

NameTypes::NameTypes() = default;

QMimeType NameTypes::shared(const QMimeType &type)
{
    auto known = m_types.constFind(type.name());
    if (known == m_types.constEnd()) {
        known = m_types.insert(type.name(), type);
        m_texts.insert(type.name(), typeText(type));
    }
    return *known;
}

QString NameTypes::text(const QMimeType &type)
{
    const QMutexLocker lock(&m_lock);
    return m_texts.value(shared(type).name());
}

NameTypes::Told NameTypes::tell(const QString &fileName)
{
    {
        const QMutexLocker lock(&m_lock);
        const auto told = m_told.constFind(fileName);
        if (told != m_told.constEnd())
            return m_kinds.at(*told);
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
    const auto same = [&told](const Told &kind) {
        return kind.contentWanted == told.contentWanted && kind.byName == told.byName
            && kind.byExtension == told.byExtension;
    };
    qsizetype kind = std::find_if(m_kinds.cbegin(), m_kinds.cend(), same) - m_kinds.cbegin();
    if (kind == m_kinds.size())
        m_kinds.append(told);
    // Past the largest folders a user keeps open the names start anew.
    if (m_told.size() >= toldNames)
        m_told.clear();
    m_told.insert(fileName, int(kind));
    return told;
}

} // namespace panes
