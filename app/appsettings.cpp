/*
 * Gives each setting a getter and a setter that open a QSettings object only for the call, so
 * nothing is cached here and a getter sees what was last set. The getters name the value to return
 * while the key is absent, then convert the stored QVariant to their own type. QSettings' default
 * constructor takes the organisation and application names from QCoreApplication, so both must be
 * set before the first call.
 */
#include "appsettings.h"

#include "nearestfolder.h"

#include <QSettings>
#include <QString>

namespace panes {

namespace {
// These strings are the names of entries in users' stored settings. Changing one leaves the old
// entry unread, and its getter falls back to the default.
const char autoRenameKey[] = "move/autoRename";
const char geometryKey[] = "window/geometry";
const char foldersKey[] = "window/paneFolders";
const char hiddenKey[] = "view/showHidden";
const char sortKeyKey[] = "view/sortKey";
const char sortDescendingKey[] = "view/sortDescending";
const char detailsKey[] = "view/details";

QVariant read(const char *key, const QVariant &fallback)
{
    return QSettings().value(QLatin1String(key), fallback);
}

void write(const char *key, const QVariant &value)
{
    QSettings settings;
    settings.setValue(QLatin1String(key), value);
}
QString askBeforeCopyMoveKey()
{
    return QStringLiteral("transfer/askBeforeCopyMove");
}
} // namespace

bool AppSettings::autoRename()
{
    return read(autoRenameKey, false).toBool();
}

void AppSettings::setAutoRename(bool on)
{
    write(autoRenameKey, on);
}

QByteArray AppSettings::windowGeometry()
{
    return read(geometryKey, QByteArray()).toByteArray();
}

void AppSettings::setWindowGeometry(const QByteArray &geometry)
{
    write(geometryKey, geometry);
}

QStringList AppSettings::paneFolders()
{
    return read(foldersKey, QStringList()).toStringList();
}

void AppSettings::setPaneFolders(const QStringList &folders)
{
    write(foldersKey, folders);
}

QStringList AppSettings::existingPaneFolders()
{
    // Only a list of exactly two counts as kept: one stored folder gives an empty result. With
    // two, the order stays, so the left pane's folder remains first.
    const QStringList folders = paneFolders();
    if (folders.size() != 2)
        return {};
    QStringList existing;
    for (const QString &folder : folders)
        existing << nearestExistingFolder(folder);
    return existing;
}

bool AppSettings::showHidden()
{
    return read(hiddenKey, false).toBool();
}

void AppSettings::setShowHidden(bool show)
{
    write(hiddenKey, show);
}

int AppSettings::sortKey()
{
    // A stored text that is no number converts to 0, the same as the default.
    return read(sortKeyKey, 0).toInt();
}

void AppSettings::setSortKey(int key)
{
    write(sortKeyKey, key);
}

bool AppSettings::sortDescending()
{
    return read(sortDescendingKey, false).toBool();
}

void AppSettings::setSortDescending(bool descending)
{
    write(sortDescendingKey, descending);
}

bool AppSettings::showDetails()
{
    return read(detailsKey, false).toBool();
}

void AppSettings::setShowDetails(bool details)
{
    write(detailsKey, details);
}

bool AppSettings::askBeforeCopyMove()
{
    return QSettings().value(askBeforeCopyMoveKey(), false).toBool();
}

void AppSettings::setAskBeforeCopyMove(bool on)
{
    QSettings settings;
    settings.setValue(askBeforeCopyMoveKey(), on);
}

} // namespace panes
