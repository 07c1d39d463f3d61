#include "child.h"

#include "appchild.h"
#include "codec.h"
#include "filemanip.h"
#include "operation.h"
#include "syscalls.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace bench {

namespace {

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), -1 when unknown.
long statusKib(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Sets the peak resident set (VmHWM) back to the current one, so that the
// peak read after the operation belongs to the operation alone.
bool resetPeakMemory()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}

// Times every pass of event processing: the dispatcher emits awake() at the
// start of each processEvents() call, the ones the operation makes included.
// The longest gap also counts the stretch from the start of the call to the
// first pass and from the last pass to its return.
class EventPassRecorder : public QObject {
public:
    void start()
    {
        m_clock.start();
        m_last = 0;
        connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this,
            [this] { pass(); }, Qt::DirectConnection);
    }
    void stop()
    {
        QAbstractEventDispatcher::instance()->disconnect(this);
        note(m_clock.nsecsElapsed());
    }
    qint64 passes() const { return m_passes; }
    double maxGapMs() const { return double(m_maxGap) / 1e6; }
    // Where the longest gap began, from the start of the call.
    double maxGapStartMs() const { return double(m_maxGapStart) / 1e6; }

private:
    void pass()
    {
        const qint64 now = m_clock.nsecsElapsed();
        note(now);
        m_last = now;
        ++m_passes;
    }
    void note(qint64 now)
    {
        if (now - m_last > m_maxGap) {
            m_maxGap = now - m_last;
            m_maxGapStart = m_last;
        }
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGap = 0;
    qint64 m_maxGapStart = 0;
    qint64 m_passes = 0;
};

// A benchmark run answers no question: any box is a failure of the run. It
// is logged, closed, and makes the run end with exit code 3.
class BoxGuard : public QObject {
public:
    BoxGuard()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { closeBox(); });
        m_timer.start(100);
    }
    int boxes() const { return m_boxes; }

private:
    void closeBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++m_boxes;
        fprintf(stderr, "unexpected box \"%s\": %s\n", qPrintable(box->windowTitle()),
            qPrintable(box->text()));
        box->done(0);
    }

    QTimer m_timer;
    int m_boxes = 0;
};

// Counts the progress dialogs that appear and, when asked, sets the minimum
// duration after which they appear: 0 to measure a whole run with the dialog
// on screen, "never" to measure one without it. The dialog is found while it
// is built (its children are added in its constructor); the bar exists from
// the third child on.
class DialogWatch : public QObject {
public:
    static constexpr int keep = -1;
    static constexpr int never = std::numeric_limits<int>::max();

    explicit DialogWatch(int minimumDuration)
        : m_minimumDuration(minimumDuration)
    {
        qApp->installEventFilter(this);
    }
    int shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded && m_minimumDuration != keep) {
            auto *dialog = qobject_cast<QProgressDialog *>(watched);
            if (dialog && dialog->minimumDuration() != m_minimumDuration
                && dialog->findChild<QProgressBar *>())
                dialog->setMinimumDuration(m_minimumDuration);
        } else if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched)) {
            ++m_shown;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int m_minimumDuration;
    int m_shown = 0; // times a dialog appeared
};

QStringList filesIn(const QString &dir)
{
    QStringList files;
    const QDir folder(dir);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(folder.absoluteFilePath(name));
    return files;
}

QProgressDialog *shownProgressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget))
            return dialog;
    }
    return nullptr;
}

// Copies tree into dest and presses the progress dialog's Cancel button as
// soon as its bar reaches the middle. The time measured runs from the press
// to the return of the copy; "cancelled_at" is the bar's fraction then.
// Returns what the copy returned, 2 when the middle was never seen.
qint64 copyAndCancelAtMiddle(const QString &tree, const QString &dest, Measured &measured)
{
    QElapsedTimer sinceCancel;
    double fraction = -1.0;
    QTimer watch;
    // Fires in every pass of event processing that the copy makes.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QProgressDialog *dialog = shownProgressDialog();
        if (!dialog || dialog->maximum() <= 0 || 2 * qint64(dialog->value()) < dialog->maximum())
            return;
        watch.stop();
        fraction = double(dialog->value()) / double(dialog->maximum());
        sinceCancel.start();
        if (auto *button = dialog->findChild<QPushButton *>())
            button->click();
        else
            dialog->cancel();
    });
    watch.start();
    QStringList files { tree };
    const bool result = vo::FileManip::copyFileList(files, dest, nullptr, false);
    if (!sinceCancel.isValid())
        return 2;
    measured.seconds = double(sinceCancel.nsecsElapsed()) / 1e9;
    measured.extra.append({ "cancelled_at", fraction });
    return result ? 1 : 0;
}

// The operation of one mode; everything it needs is prepared here, before
// the measurement. Empty when the mode or its arguments are unknown.
Operation makeOperation(const QString &mode, const QStringList &args)
{
    using vo::FileManip;
    if (mode.startsWith(QLatin1String("app-")))
        return makeAppOperation(mode, args);
    if (mode == QLatin1String("copy-file") && args.size() == 2)
        return [args](Measured &) {
            return qint64(
                FileManip::copyFileToFile(args[0], args[1], nullptr, nullptr, true, false));
        };
    if (mode == QLatin1String("copy-tree") && args.size() == 2)
        return [args](Measured &) {
            QStringList files { args[0] };
            return qint64(FileManip::copyFileList(files, args[1], nullptr, false));
        };
    if (mode == QLatin1String("copy-files") && args.size() == 2) {
        auto files = std::make_shared<QStringList>(filesIn(args[0]));
        return [files, args](Measured &) {
            return qint64(FileManip::copyFileList(*files, args[1], nullptr, false));
        };
    }
    if (mode == QLatin1String("copy-cancel") && args.size() == 2)
        return [args](Measured &measured) {
            return copyAndCancelAtMiddle(args[0], args[1], measured);
        };
    if (mode == QLatin1String("size") && args.size() == 1)
        return [args](Measured &) { return FileManip::size(args[0]); };
    if (mode == QLatin1String("remove") && args.size() == 1)
        return [args](Measured &) { return qint64(FileManip::remove(args[0], nullptr)); };
    if (mode == QLatin1String("move") && args.size() == 2) {
        auto files = std::make_shared<QStringList>(filesIn(args[0]));
        return [files, args](Measured &) {
            return qint64(FileManip::moveFileList(*files, args[1], nullptr, false, false, false));
        };
    }
    if (args.size() != 1)
        return Operation();
    using Workload = qint64 (*)(const QStringList &);
    Workload workload = nullptr;
    if (mode == QLatin1String("codec-ours"))
        workload = codecOurs;
    else if (mode == QLatin1String("codec-qurl"))
        workload = codecQUrl;
    else if (mode == QLatin1String("payload-ours"))
        workload = payloadOurs;
    else if (mode == QLatin1String("payload-bytes"))
        workload = payloadMimeBytes;
    else if (mode == QLatin1String("payload-inprocess"))
        workload = payloadMimeInProcess;
    if (!workload)
        return Operation();
    auto paths = std::make_shared<QStringList>(makePaths(args[0].toInt()));
    return [paths, workload](Measured &) { return workload(*paths); };
}

} // namespace

int runChild(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(2);
    bool countSyscalls = false;
    int minimumDuration = DialogWatch::keep;
    while (arguments.value(0).startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String(childCountSyscalls)) {
            countSyscalls = true;
        } else if (option == QLatin1String(childShowDialog)) {
            minimumDuration = 0;
        } else if (option == QLatin1String(childHideDialog)) {
            minimumDuration = DialogWatch::never;
        } else {
            fprintf(stderr, "unknown child option %s\n", qPrintable(option));
            return 2;
        }
    }
    const QString mode = arguments.value(0);
    const Operation operation = makeOperation(mode, arguments.mid(1));
    if (!operation) {
        fprintf(stderr, "unknown child mode or arguments: %s\n",
            qPrintable(arguments.join(QLatin1Char(' '))));
        return 2;
    }
    SyscallCounter counter;
    QString counterError;
    if (countSyscalls && !counter.open(counterError)) {
        fprintf(stderr, "system calls not counted: %s\n", qPrintable(counterError));
        countSyscalls = false;
    }
    const DialogWatch dialogs(minimumDuration);

    // The idle application: a shown, active window whose first paint is done
    // (the application's modes have shown their main window already).
    QLabel window(QStringLiteral("DragNDrop benchmark"));
    if (!mode.startsWith(QLatin1String("app-"))) {
        window.resize(480, 320);
        window.show();
        window.activateWindow();
    }
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    BoxGuard guard;

    const long idleKib = statusKib("VmRSS");
    const bool peakReset = resetPeakMemory();
    EventPassRecorder recorder;
    QElapsedTimer clock;
    recorder.start();
    if (countSyscalls)
        counter.start();
    clock.start();
    Measured measured;
    const qint64 check = operation(measured);
    const qint64 nanoseconds = clock.nsecsElapsed();
    const qint64 syscalls = countSyscalls ? counter.stop() : -1;
    recorder.stop();
    const long peakKib = statusKib("VmHWM");

    QByteArray extra;
    for (const auto &figure : std::as_const(measured.extra))
        extra += " extra_" + figure.first + '=' + QByteArray::number(figure.second, 'g', 9);
    const double seconds = measured.seconds >= 0.0 ? measured.seconds : double(nanoseconds) / 1e9;
    printf("result seconds=%.9f check=%lld idle_kib=%ld peak_kib=%ld peak_reset=%d passes=%lld "
           "max_gap_ms=%.3f max_gap_start_ms=%.3f boxes=%d syscalls=%lld dialogs_shown=%d%s\n",
        seconds, static_cast<long long>(check), idleKib, peakKib, peakReset ? 1 : 0,
        static_cast<long long>(recorder.passes()), recorder.maxGapMs(), recorder.maxGapStartMs(),
        guard.boxes(), static_cast<long long>(syscalls), dialogs.shown(), extra.constData());
    fflush(stdout);
    return guard.boxes() > 0 ? 3 : 0;
}

} // namespace bench
