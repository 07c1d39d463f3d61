#include "wmsgboxinformative.h"

#include <QPointer>

namespace vo {

QMessageBox::StandardButton WMsgBoxInformative::warning(QWidget *parent, const QString &title,
    const QString &text, const QString &informativeText, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    // On the heap: a parent deleted while the box is open takes the box with
    // it, which must not be an object on this stack.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Warning, title, text, buttons, parent);
    box->setInformativeText(informativeText);
    box->setDefaultButton(defaultButton);
    box->exec();
    if (!box)
        return QMessageBox::NoButton;
    const QMessageBox::StandardButton answer = box->standardButton(box->clickedButton());
    delete box;
    return answer;
}

} // namespace vo
