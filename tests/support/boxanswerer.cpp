/*
 * Answers modal message boxes from a timer, which still fires while the code that opened a box is
 * blocked in that box's event loop. Each tick looks at the active modal widget, records a new box
 * and closes it with the next scripted answer, or dismisses it when none is left. Tests queue
 * answers first, then read the records and problems().
 */
#include "boxanswerer.h"

#include "logcapture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>

BoxAnswerer::BoxAnswerer(LogCapture *log)
    : m_log(log)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::poll);
    m_timer.start();
}

void BoxAnswerer::expect(QMessageBox::StandardButton answer, std::function<void()> whileOpen)
{
    m_answers.append({ answer, std::move(whileOpen) });
}

// Keeps m_answering, so a box that is still closing is not answered a second time.
void BoxAnswerer::clear()
{
    m_answers.clear();
    m_boxes.clear();
}

// One unexpected box and two leftover answers give: unexpected box "T": "x"; 2 scripted answer(s)
// unused.
QString BoxAnswerer::problems() const
{
    QStringList found;
    for (const SeenBox &box : m_boxes) {
        if (!box.expected)
            found.append(QStringLiteral("unexpected box \"%1\": \"%2\"").arg(box.title, box.text));
    }
    if (!m_answers.isEmpty())
        found.append(QStringLiteral("%1 scripted answer(s) unused").arg(m_answers.size()));
    return found.join(QLatin1String("; "));
}

void BoxAnswerer::poll()
{
    // The cast gives null for other modal dialogs, which are left open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A box stays the active modal widget until its event loop has unwound:
    // answer each one once.
    if (!box || box == m_answering || !box->isVisible())
        return;
    m_answering = box;

    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.defaultButton
        = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
    seen.parent = box->parentWidget();
    seen.recordsWhenShown = m_log ? m_log->count() : -1;

    QAbstractButton *button = nullptr;
    if (m_answers.isEmpty()) {
        seen.expected = false;
        button = box->escapeButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        m_boxes.append(seen);
    } else {
        // Taken and recorded before the hook runs, so the hook finds this box in boxes() and a
        // further box gets the next answer.
        const Answer answer = m_answers.takeFirst();
        m_boxes.append(seen);
        if (answer.whileOpen)
            answer.whileOpen();
        // The hook may have deleted the box's parent, and the box with it.
        if (!m_answering)
            return;
        if (answer.button == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        // Null when the box lacks this button; reject() then closes it.
        button = box->button(answer.button);
    }
    if (button)
        button->click();
    else
        box->reject();
}

QStringList boxLines(const BoxAnswerer &answerer)
{
    QStringList lines;
    for (const SeenBox &box : answerer.boxes()) {
        QString line = box.title + QLatin1Char('|') + box.text;
        if (!box.informativeText.isEmpty())
            line += QLatin1Char('|') + box.informativeText;
        lines.append(line);
    }
    return lines;
}

void verifyFailureBox(const SeenBox &box, QWidget *parent)
{
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, parent);
}

void verifyFailureBoxes(const BoxAnswerer &answerer, QWidget *parent)
{
    // A failed QCOMPARE leaves only verifyFailureBox(), so the remaining boxes are still checked.
    for (const SeenBox &box : answerer.boxes())
        verifyFailureBox(box, parent);
}
