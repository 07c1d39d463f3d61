#ifndef PANES_ICONPROVIDER_H
#define PANES_ICONPROVIDER_H

#include <QFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMutex>

#include <memory>

namespace panes {

class FileTypes;
class NameTypes;

// The desktop's icons for files and folders, and the widget style's plain file
// and folder icons where the desktop has none (a bare X server, a machine
// without an icon theme), so that every entry shows an icon to grab.
//
// A file's icon is that of its MIME type as told by its name alone
// (QMimeDatabase::MatchExtension): no file is opened for an icon, on any
// thread. The model asks from its gatherer thread: the icons it gets there
// only name their theme icon, which is looked up on the GUI thread when the
// icon is first painted; the style's icons are made once, on the GUI
// thread, when the provider is built.
//
// A file's type (the details view's Type column) is told by fileTypes()
// under Qt 6, which names MIME types: by its name at once, by its content
// later where the name leaves it open; the provider is built on the GUI
// thread, where fileTypes() says what the content told. Qt 5 names the
// suffix and reads nothing.
class IconProvider : public QFileIconProvider {
public:
    IconProvider();
    ~IconProvider() override;

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
    // The same for info, whose file name is fileName: the caches that
    // remember names keep this string, which a listing's entry shares, and
    // no copy of their own.
    QIcon icon(const QFileInfo &info, const QString &fileName) const;
    QString type(const QFileInfo &info, const QString &fileName) const;

    FileTypes *fileTypes() const { return m_types.get(); }
    // What file names tell of their types, for icons and types alike.
    NameTypes *nameTypes() const { return m_names.get(); }

private:
    QIcon typeIcon(const QString &fileName) const;

    QIcon m_file;
    QIcon m_folder;
    QIcon m_drive;
    QIcon m_fileLink;
    QIcon m_folderLink;
    mutable QMutex m_lock;
    mutable QHash<QString, QIcon> m_typeIcons;
    std::unique_ptr<NameTypes> m_names;
    std::unique_ptr<FileTypes> m_types;
};

// Uses an installed icon theme with icons for file types (Adwaita first)
// when the desktop names none (a bare X server names "hicolor", which has
// none), looking in the shared data folders' icons/ too.
void chooseIconTheme();

} // namespace panes

#endif
