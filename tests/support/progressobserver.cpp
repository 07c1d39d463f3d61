/*
 * Traces progress dialogs through the value changes of their bars. The application-wide event
 * filter sees children being added to a dialog and calls attach(), which succeeds once the dialog
 * has its bar; watch() takes the same path for a dialog that is already built. A new value first
 * updates the dialog's trace and then runs the onValue hook, so the hook finds the trace up to
 * date.
 */
#include "progressobserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QProgressBar>

ProgressObserver::ProgressObserver()
{
    qApp->installEventFilter(this);
}

ProgressObserver::~ProgressObserver()
{
    qApp->removeEventFilter(this);
}

int ProgressObserver::aliveCount() const
{
    int alive = 0;
    for (const auto &trace : m_traces)
        alive += trace->alive() ? 1 : 0;
    return alive;
}

ProgressTrace &ProgressObserver::watch(QProgressDialog *dialog)
{
    attach(dialog);
    for (const auto &trace : m_traces) {
        if (trace->dialog == dialog)
            return *trace;
    }
    // Reached when the dialog has no progress bar yet, which a caller of watch() must rule out.
    Q_UNREACHABLE();
}

bool ProgressObserver::attach(QProgressDialog *dialog)
{
    // A trace's QPointer turns null when its dialog dies, so a new dialog at the same address
    // still gets a trace of its own.
    for (const auto &trace : m_traces) {
        if (trace->dialog == dialog)
            return true;
    }
    // The bar exists from the dialog's third child on; until then keep waiting.
    auto *bar = dialog->findChild<QProgressBar *>();
    if (!bar)
        return false;
    auto trace = std::make_shared<ProgressTrace>();
    trace->dialog = dialog;
    m_traces.append(trace);
    // m_traces is never shortened, so the raw pointer stays good for later values.
    ProgressTrace *raw = trace.get();
    connect(bar, &QProgressBar::valueChanged, this, [this, raw, dialog](int value) {
        raw->values.append(value);
        raw->labels.append(dialog->labelText());
        raw->minimum = dialog->minimum();
        raw->maximum = dialog->maximum();
        raw->title = dialog->windowTitle();
        raw->flags = dialog->windowFlags();
        raw->parent = dialog->parentWidget();
        raw->minimumSize = dialog->minimumSize();
        if (auto *button = dialog->findChild<QAbstractButton *>())
            raw->cancelText = button->text();
        if (onValue)
            onValue(dialog, value);
    });
    return true;
}

bool ProgressObserver::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(watched))
            attach(dialog);
    }
    return QObject::eventFilter(watched, event);
}
