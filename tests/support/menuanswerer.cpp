/*
 * Polls from a zero-interval timer until a popup menu is visible, then records its entries and
 * answers it with one key press. The object can be made before a call that blocks in the menu's
 * own event loop, since that loop runs the timer too.
 */
#include "menuanswerer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>

MenuAnswerer::MenuAnswerer(const QString &choice)
    : m_choice(choice)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &MenuAnswerer::poll);
    m_timer.start();
}

void MenuAnswerer::poll()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible())
        return;
    // Stopped first, since the key press may run events that would enter poll() again.
    m_timer.stop();
    m_answered = true;
    QAction *pick = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        offered.append(action->text());
        if (action->isEnabled())
            enabled.append(action->text());
        if (action->text() == m_choice && action->isEnabled())
            pick = action;
    }
    if (pick) {
        menu->setActiveAction(pick);
        QTest::keyClick(menu, Qt::Key_Return);
    } else {
        QTest::keyClick(menu, Qt::Key_Escape);
    }
}
