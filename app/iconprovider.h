#ifndef PANES_ICONPROVIDER_H
#define PANES_ICONPROVIDER_H

#include <QFileIconProvider>
#include <QIcon>

namespace panes {

// The desktop's icons for files and folders, and the widget style's plain file
// and folder icons where the desktop has none (a bare X server, a machine
// without an icon theme), so that every entry shows an icon to grab.
//
// The model asks from its gatherer thread: the style's icons are made once,
// on the GUI thread, when the provider is built.
class IconProvider : public QFileIconProvider {
public:
    IconProvider();

    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;

private:
    QIcon m_file;
    QIcon m_folder;
    QIcon m_drive;
    QIcon m_fileLink;
    QIcon m_folderLink;
};

} // namespace panes

#endif
