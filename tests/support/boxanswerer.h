#ifndef DRAGNDROP_BOXANSWERER_H
#define DRAGNDROP_BOXANSWERER_H

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class LogCapture;

// What a test saw of one modal message box.
struct SeenBox {
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QWidget *parent = nullptr; // compared by address only, never dereferenced
    int recordsWhenShown = -1; // log records captured when the box appeared
    bool expected = true;
};

// Answers modal message boxes as the test scripts them, in order, and records
// each. A box that nobody expected is recorded as unexpected and dismissed with
// its escape button; verify() then fails the test.
class BoxAnswerer : public QObject {
    Q_OBJECT
public:
    explicit BoxAnswerer(LogCapture *log = nullptr);

    // The next box is answered with this button; NoButton presses Escape. A hook runs while the box
    // is open, before it is answered.
    void expect(QMessageBox::StandardButton answer, std::function<void()> whileOpen = {});

    const QList<SeenBox> &boxes() const { return m_boxes; }
    int count() const { return int(m_boxes.size()); }
    int pending() const { return int(m_answers.size()); }
    void clear();

    // Empty when every box was expected and every scripted answer was used;
    // otherwise a description of what went wrong.
    QString problems() const;

private:
    void poll();

    struct Answer {
        QMessageBox::StandardButton button;
        std::function<void()> whileOpen;
    };
    LogCapture *m_log;
    QTimer m_timer;
    QList<Answer> m_answers;
    QList<SeenBox> m_boxes;
    QPointer<QMessageBox> m_answering;
};

// "title|text" of every box seen, with "|informative text" where there is one,
// for whole-list comparisons.
QStringList boxLines(const BoxAnswerer &answerer);

// Fails the current test unless box is a failure box of the library: the
// warning icon, Ok alone, shown to parent.
void verifyFailureBox(const SeenBox &box, QWidget *parent);
// The same for every box the answerer saw.
void verifyFailureBoxes(const BoxAnswerer &answerer, QWidget *parent);

// Fails the current test when the answerer saw an unexpected box or kept an
// unused answer.
#define VERIFY_BOXES(answerer)                                                                     \
    do {                                                                                           \
        const QString boxProblems = (answerer).problems();                                         \
        QVERIFY2(boxProblems.isEmpty(), qPrintable(boxProblems));                                  \
    } while (false)

#endif
