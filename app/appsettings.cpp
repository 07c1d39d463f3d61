#include "appsettings.h"

#include <QSettings>
#include <QString>

namespace panes {

namespace {
QString autoRenameKey()
{
    return QStringLiteral("move/autoRename");
}
QString askBeforeCopyMoveKey()
{
    return QStringLiteral("transfer/askBeforeCopyMove");
}
} // namespace

bool AppSettings::autoRename()
{
    return QSettings().value(autoRenameKey(), false).toBool();
}

void AppSettings::setAutoRename(bool on)
{
    QSettings settings;
    settings.setValue(autoRenameKey(), on);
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
