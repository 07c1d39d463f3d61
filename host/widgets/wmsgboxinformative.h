#ifndef VO_WMSGBOXINFORMATIVE_H
#define VO_WMSGBOXINFORMATIVE_H

#include "vo_widgets_export.h"

#include <QMessageBox>

namespace vo {

class VO_WIDGETS_EXPORT WMsgBoxInformative {
public:
    // A modal warning box with informativeText shown below text. Returns the
    // button pressed (the escape button's answer when the box is closed), or
    // NoButton when the parent was deleted while the box was open.
    static QMessageBox::StandardButton warning(QWidget *parent, const QString &title,
        const QString &text, const QString &informativeText, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton defaultButton);
};

} // namespace vo

#endif
