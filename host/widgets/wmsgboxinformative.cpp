#include "wmsgboxinformative.h"

namespace vo {

QMessageBox::StandardButton WMsgBoxInformative::warning(QWidget *parent, const QString &title,
    const QString &text, const QString &informativeText, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Warning, title, text, buttons, parent);
    box.setInformativeText(informativeText);
    box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

} // namespace vo
