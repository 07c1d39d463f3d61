#include "progressfocus.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace panes {

ProgressFocus::ProgressFocus(QObject *parent)
    : QObject(parent)
{
    qApp->installEventFilter(this);
}

ProgressFocus::~ProgressFocus()
{
    qApp->removeEventFilter(this);
}

bool ProgressFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(watched)) {
            // Ours leave the bar unnamed; the library names its own.
            auto *bar = dialog->findChild<QProgressBar *>();
            if (bar && bar->accessibleName().isEmpty())
                bar->setAccessibleName(tr("Progress"));
            // After the show has been handled: a window that is not mapped
            // yet cannot be activated.
            QPointer<QProgressDialog> shown(dialog);
            QTimer::singleShot(0, dialog, [shown]() {
                // Never taken from another application the user works in.
                if (!shown || !shown->isVisible()
                    || QGuiApplication::applicationState() != Qt::ApplicationActive)
                    return;
                shown->activateWindow();
                shown->raise();
                if (auto *cancel = shown->findChild<QPushButton *>())
                    cancel->setFocus(Qt::ActiveWindowFocusReason);
                else
                    shown->setFocus(Qt::ActiveWindowFocusReason);
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace panes
