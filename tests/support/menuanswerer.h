#ifndef DRAGNDROP_MENUANSWERER_H
#define DRAGNDROP_MENUANSWERER_H

#include <QObject>
#include <QStringList>
#include <QTimer>

// Picks one entry of the next popup menu with the keyboard, as a user would,
// and remembers what the menu offered (the texts of its entries, and of those
// that were enabled). An entry that is not there, or disabled, closes the
// menu with Escape.
class MenuAnswerer : public QObject {
public:
    explicit MenuAnswerer(const QString &choice);

    QStringList offered;
    QStringList enabled;
    bool answered() const { return m_answered; }

private:
    void poll();

    QString m_choice;
    QTimer m_timer;
    bool m_answered = false;
};

#endif
