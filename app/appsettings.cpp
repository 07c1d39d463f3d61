#include "appsettings.h"

#include <QSettings>
#include <QString>

namespace panes {

namespace {
QString autoRenameKey()
{
    return QStringLiteral("move/autoRename");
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

} // namespace panes
