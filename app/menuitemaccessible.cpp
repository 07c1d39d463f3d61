/*
 * Gives checkable menu actions an accessible object of their own. The factory, registered once
 * with QAccessible, answers for a checkable QAction that sits in a menu and returns null for other
 * objects, which leaves them to the other factories. The object keeps just a guarded pointer to
 * the action and looks the menu up again whenever it needs it, so that place, state and parent
 * follow the menu showing the action at that moment.
 */
#include "menuitemaccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace panes {

namespace {

// The text a menu shows, without its mnemonic marks ("&Name", "R&&D").
QString withoutMnemonics(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            // In "R&&D" the first mark is followed by another: ++i steps onto the second, which is
            // kept, and the result is "R&D". A lone mark is dropped, even as the last character.
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                plain += text.at(++i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

// The menu that shows action: a shown one when there are several.
QMenu *menuOf(const QAction *action)
{
    QMenu *found = nullptr;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    const QList<QObject *> users = action->associatedObjects();
#else
    const QList<QWidget *> users = action->associatedWidgets();
#endif
    for (QObject *user : users) {
        // An action can also belong to widgets that are no menus; the cast passes over those.
        // Without a visible menu the first one found is the answer, and null means the action is
        // in no menu.
        if (auto *menu = qobject_cast<QMenu *>(user)) {
            if (menu->isVisible())
                return menu;
            if (!found)
                found = menu;
        }
    }
    return found;
}

class CheckableMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit CheckableMenuItemAccessible(QAction *action)
        : m_action(action)
    {
    }

    bool isValid() const override { return m_action && menuOf(m_action); }
    QObject *object() const override { return m_action; }
    QWindow *window() const override
    {
        QMenu *menu = m_action ? menuOf(m_action) : nullptr;
        return menu ? menu->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        QMenu *menu = m_action ? menuOf(m_action) : nullptr;
        return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Screen readers on the desktop's bus learn that an entry is switched on
    // and off from its role: its checkable state does not reach them.
    QAccessible::Role role() const override
    {
        // Entries of a group that is not exclusive can be switched independently, so they stay
        // check boxes.
        const QActionGroup *group = m_action ? m_action->actionGroup() : nullptr;
        return group && group->isExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text kind) const override
    {
        if (!m_action)
            return QString();
        switch (kind) {
        case QAccessible::Name:
            return withoutMnemonics(m_action->text());
        case QAccessible::Accelerator:
            return m_action->shortcut().toString(QKeySequence::NativeText);
        case QAccessible::Description:
            // The tooltip says more than the name only where one was set.
            return m_action->toolTip() == withoutMnemonics(m_action->text()) ? QString()
                                                                             : m_action->toolTip();
        case QAccessible::Help:
            return m_action->whatsThis();
        default:
            return QString();
        }
    }

    QRect rect() const override
    {
        QMenu *menu = m_action ? menuOf(m_action) : nullptr;
        if (!menu)
            return QRect();
        // actionGeometry() counts from the menu's own corner, while accessibility clients expect
        // screen coordinates; only the corner needs mapping, the size stays.
        const QRect place = menu->actionGeometry(m_action);
        return QRect(menu->mapToGlobal(place.topLeft()), place.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        QMenu *menu = m_action ? menuOf(m_action) : nullptr;
        // Once the action is gone or in no menu, nothing below could be read, so the state says
        // invalid and no more.
        if (!menu) {
            state.invalid = true;
            return state;
        }
        state.checkable = true;
        state.checked = m_action->isChecked();
        state.disabled = !m_action->isEnabled();
        state.invisible = !m_action->isVisible() || !menu->isVisible();
        // The highlighted entry counts as the focused one.
        state.focused = menu->activeAction() == m_action;
        state.hotTracked = state.focused;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the action interface is the second base class, so its address differs
        // from this, and a plain this passed as void pointer would be read wrongly.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    QStringList actionNames() const override { return { toggleAction() }; }
    void doAction(const QString &name) override
    {
        // The press action is accepted as a synonym although actionNames() offers only toggle.
        // trigger() takes the same path as a click, so the action's slots run as well as its check
        // mark changing.
        if (m_action && m_action->isEnabled() && (name == toggleAction() || name == pressAction()))
            m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString &name) const override
    {
        if (!m_action || name != toggleAction() || m_action->shortcut().isEmpty())
            return QStringList();
        return { m_action->shortcut().toString(QKeySequence::NativeText) };
    }

private:
    // Becomes null when the action is deleted, which can happen while a client still holds this
    // object; hence the test before each use.
    QPointer<QAction> m_action;
};

QAccessibleInterface *checkableMenuItemFactory(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    // QAccessible takes ownership of the returned object.
    if (action && action->isCheckable() && menuOf(action))
        return new CheckableMenuItemAccessible(action);
    return nullptr;
}

} // namespace

void exposeCheckableMenuEntries()
{
    // The static's initializer runs on the first call alone, so further calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(checkableMenuItemFactory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace panes
