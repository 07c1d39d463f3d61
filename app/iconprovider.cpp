#include "iconprovider.h"

#include <QApplication>
#include <QFileInfo>
#include <QStyle>

namespace panes {

IconProvider::IconProvider()
    : m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
    , m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
    , m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
    , m_fileLink(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon))
    , m_folderLink(QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon))
{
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

QIcon IconProvider::icon(const QFileInfo &info) const
{
    const QIcon themed = QFileIconProvider::icon(info);
    if (!themed.isNull())
        return themed;
    if (info.isSymLink())
        return info.isDir() ? m_folderLink : m_fileLink;
    return info.isDir() ? m_folder : m_file;
}

} // namespace panes
