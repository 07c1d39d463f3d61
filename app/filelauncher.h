#ifndef PANES_FILELAUNCHER_H
#define PANES_FILELAUNCHER_H

#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace panes {

// Opens files with the desktop's default application through its opener
// (xdg-open), and says so with a box when the opener refuses a file or
// cannot be started; the box offers "Open With…", which runs a command the
// user types with the file as its last argument.
class FileLauncher : public QObject {
    Q_OBJECT
public:
    // dialogParent parents the boxes.
    explicit FileLauncher(QWidget *dialogParent);

    // The opener's program and its first arguments; the file is added last.
    void setOpener(const QStringList &command) { m_opener = command; }
    QStringList opener() const { return m_opener; }

    // Starts the opener for path without waiting for it.
    void open(const QString &path);
    // Asks for a command and runs it on path; false when none was given or
    // it could not be started (said in a box).
    bool openWith(const QString &path);

signals:
    // The opener refused path or could not be started; the box is shown.
    void refused(const QString &path);

private:
    void showRefusal(const QString &path, const QString &reason);

    QPointer<QWidget> m_dialogParent;
    QStringList m_opener { QStringLiteral("xdg-open") };
};

} // namespace panes

#endif
