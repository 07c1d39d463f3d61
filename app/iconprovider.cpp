/*
 * Chooses icons and type texts for file system entries, with the widget style's icons as the last
 * resort. For an entry that is neither a link nor a folder, icon() goes to typeIcon(), which takes
 * a MIME type from the name and keeps one icon per type in a map guarded by m_lock. Such an icon
 * holds theme names until resolved() picks one at its first use. As that pick is kept,
 * chooseIconTheme() has to run before icons are painted to have its theme count.
 */
#include "iconprovider.h"

#include "filetypes.h"
#include "nametypes.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QMimeType>
#include <QMutexLocker>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>
#include <QThread>

namespace panes {

namespace {
// An icon that names theme icons and looks them up when it is first painted,
// on the GUI thread; fallback where the theme has none of them.
class ThemeTypeIconEngine : public QIconEngine {
public:
    ThemeTypeIconEngine(const QStringList &names, const QIcon &fallback)
        : m_names(names)
        , m_fallback(fallback)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        resolved().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return resolved().actualSize(size, mode, state);
    }
    // The copy gets the names and the fallback but not the icon already found, so it does its own
    // lookup at its first use.
    QIconEngine *clone() const override { return new ThemeTypeIconEngine(m_names, m_fallback); }
    QString key() const override { return QStringLiteral("ThemeTypeIconEngine"); }

private:
    // Takes the first name the theme has: with names A, B and C and a theme that has B and C, B
    // wins. The result is kept, fallback included, so later calls don't ask the theme again.
    // pixmap() and actualSize() come through here too, so even measuring the icon belongs on the
    // GUI thread.
    const QIcon &resolved()
    {
        if (!m_looked) {
            Q_ASSERT(QThread::currentThread() == qApp->thread());
            m_looked = true;
            for (const QString &name : std::as_const(m_names)) {
                if (QIcon::hasThemeIcon(name)) {
                    m_icon = QIcon::fromTheme(name);
                    break;
                }
            }
            if (m_icon.isNull())
                m_icon = m_fallback;
        }
        return m_icon;
    }

    QStringList m_names;
    QIcon m_fallback;
    QIcon m_icon;
    bool m_looked = false;
};
} // namespace

// m_types is handed the pointer held by m_names, so m_names must stay declared before m_types:
// members are built in that order and destroyed in reverse.
IconProvider::IconProvider()
    : m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    , m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    , m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
    , m_fileLink(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon))
    , m_folderLink(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon))
    , m_names(new NameTypes)
    , m_types(new FileTypes(m_names.get()))
{
}

// Defined here, where NameTypes and FileTypes are complete; the header only declares them, and
// unique_ptr needs the full types to delete them.
IconProvider::~IconProvider() = default;

QString IconProvider::type(const QFileInfo &info) const
{
    return type(info, info.fileName());
}

QString IconProvider::type(const QFileInfo &info, const QString &fileName) const
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Folders, links to nothing and special files are named without a
    // look at any content.
    if (!info.isFile())
        return QFileIconProvider::type(info);
    return m_types->describe(info, fileName);
#else
    Q_UNUSED(fileName)
    // Qt 5 names a file's type by its suffix ("txt File") and reads nothing.
    return QFileIconProvider::type(info);
#endif
}

QIcon IconProvider::icon(IconType type) const
{
    const QIcon themed = QFileIconProvider::icon(type);
    if (!themed.isNull())
        return themed;
    switch (type) {
    case Folder:
        return m_folder;
    case Drive:
        return m_drive;
    default:
        return m_file;
    }
}

// Two names of the same type, such as a.txt and b.txt, share one cached icon. The name is looked
// up before the lock is taken, so m_lock covers the map alone.
QIcon IconProvider::typeIcon(const QString &fileName) const
{
    const QMimeType type = m_names->tell(fileName).byExtension;
    const QString key = type.name();
    const QMutexLocker lock(&m_lock);
    auto found = m_typeIcons.constFind(key);
    if (found != m_typeIcons.constEnd())
        return *found;
    QStringList names { type.iconName(), type.genericIconName() };
    // The plain file's own theme icon before the style's.
    names << QStringLiteral("text-x-generic");
    // The QIcon owns the engine, and copies of the QIcon share it, so one theme lookup serves the
    // copies handed out for this type.
    const QIcon icon(new ThemeTypeIconEngine(names, m_file));
    m_typeIcons.insert(key, icon);
    return icon;
}

QIcon IconProvider::icon(const QFileInfo &info) const
{
    return icon(info, info.fileName());
}

QIcon IconProvider::icon(const QFileInfo &info, const QString &fileName) const
{
    // Links are tested first because isDir() follows them: a link to a folder would otherwise get
    // the plain folder icon. A link to nothing is no folder and gets the file link icon.
    if (info.isSymLink())
        return info.isDir() ? m_folderLink : m_fileLink;
    if (!info.isDir())
        return typeIcon(fileName);
    // Folders: the platform's or the theme's folder icon, else the style's.
    const QIcon themed = QFileIconProvider::icon(QFileIconProvider::Folder);
    return themed.isNull() ? m_folder : themed;
}

void chooseIconTheme()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor"))
        return;
    // Without a desktop Qt may not look where Debian's themes are.
    QStringList paths = QIcon::themeSearchPaths();
    // These folders go behind the paths Qt already has, without duplicates, and stay in the search
    // paths even when no candidate is found below.
    const QStringList shared = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
        QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString &folder : shared) {
        if (!paths.contains(folder))
            paths << folder;
    }
    QIcon::setThemeSearchPaths(paths);
    // The order of the themes outranks that of the paths: Adwaita in the last path is chosen over
    // breeze in the first. If no path holds a candidate's index.theme, the theme name stays as it
    // was.
    for (const char *candidate : { "Adwaita", "breeze", "gnome", "Tango" }) {
        for (const QString &path : QIcon::themeSearchPaths()) {
            if (QFileInfo::exists(QDir(path).filePath(
                    QLatin1String(candidate) + QStringLiteral("/index.theme")))) {
                QIcon::setThemeName(QLatin1String(candidate));
                return;
            }
        }
    }
}

} // namespace panes
