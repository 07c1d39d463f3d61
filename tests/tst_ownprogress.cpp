// The own progress dialog of the copies: its label text and value are
// current after every change, while the label and bar the user sees are laid
// out and painted at most once per frame and catch up with the latest ones.

#include "testmain.h"

#include "ownprogress_p.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>

#include <functional>

using vo::filemanip_p::OwnProgressDialog;

namespace {

// Records what a widget shows whenever it paints.
class PaintRecorder : public QObject {
public:
    PaintRecorder(QWidget *widget, std::function<QString()> shown)
        : m_widget(widget)
        , m_shown(std::move(shown))
    {
        widget->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            painted.append(m_shown());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_widget;
    std::function<QString()> m_shown;
};

// The label and the bar a user sees: the ones that are not hidden.
template <typename Widget> Widget *shown(const QProgressDialog &dialog)
{
    for (Widget *widget : dialog.findChildren<Widget *>()) {
        if (!widget->isHidden())
            return widget;
    }
    return nullptr;
}

PaintRecorder *recordLabel(QLabel *label)
{
    return new PaintRecorder(label, [label] { return label->text(); });
}

PaintRecorder *recordBar(QProgressBar *bar)
{
    return new PaintRecorder(bar, [bar] { return QString::number(bar->value()); });
}

// Labels as a tree copy sets them, each wider than the one before.
QStringList growingLabels(int count)
{
    QStringList labels;
    for (int i = 1; i <= count; ++i)
        labels.append(
            QStringLiteral("Copying /src/%1\nin /dest").arg(QString(i, QLatin1Char('x'))));
    return labels;
}

} // namespace

class TestOwnProgress : public QObject {
    Q_OBJECT
private slots:
    void shownLabelAndBarCatchUpOncePerFrame();
    void hiddenDialogAppearsWithItsLatestLabel();
    void shownBarIsNamedForAccessibility();
};

void TestOwnProgress::shownLabelAndBarCatchUpOncePerFrame()
{
    OwnProgressDialog own("Copying...", "Cancel", 0, 2000, nullptr, Qt::Tool);
    QProgressDialog plain("Copying...", "Cancel", 0, 2000, nullptr, Qt::Tool);
    for (QProgressDialog *dialog : { static_cast<QProgressDialog *>(&own), &plain }) {
        dialog->setMinimumSize(50, 50);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    QLabel *const label = shown<QLabel>(own);
    QProgressBar *const bar = shown<QProgressBar>(own);
    QVERIFY(label && bar);
    QScopedPointer<PaintRecorder> labelPaints(recordLabel(label));
    QScopedPointer<PaintRecorder> barPaints(recordBar(bar));
    QList<int> signalled;
    connect(own.findChild<QProgressBar *>(), &QProgressBar::valueChanged, this,
        [&](int value) { signalled.append(value); });

    // Many changes, each followed by a pass of events but with no frame due
    // (timers excluded): labelText(), value() and the bar's signal have every
    // change at once, none is painted yet.
    const QStringList labels = growingLabels(200);
    QList<int> values;
    for (int i = 0; i < labels.size(); ++i) {
        for (QProgressDialog *dialog : { static_cast<QProgressDialog *>(&own), &plain }) {
            dialog->setLabelText(labels.at(i));
            dialog->setValue(5 * (i + 1));
        }
        values.append(5 * (i + 1));
        QCOMPARE(own.labelText(), labels.at(i));
        QCOMPARE(own.value(), values.last());
        QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers);
    }
    QCOMPARE(signalled, values);
    QCOMPARE(labelPaints->painted, QStringList());
    QCOMPARE(barPaints->painted, QStringList());

    // The next frame lays the dialog out for the latest label, as large as
    // the plain dialog that laid out every one, and paints only the latest.
    QTRY_VERIFY(!labelPaints->painted.isEmpty() && !barPaints->painted.isEmpty());
    QCOMPARE(labelPaints->painted.count(labels.last()), labelPaints->painted.size());
    QCOMPARE(barPaints->painted.count(QString::number(values.last())), barPaints->painted.size());
    QCOMPARE(own.size(), plain.size());
    QCOMPARE(label->geometry(), shown<QLabel>(plain)->geometry());
    QCOMPARE(bar->geometry(), shown<QProgressBar>(plain)->geometry());
    QCOMPARE(bar->text(), shown<QProgressBar>(plain)->text());

    // A frame without a change paints nothing; the next change is painted.
    const int paints = labelPaints->painted.size();
    QTest::qWait(50);
    QCOMPARE(labelPaints->painted.size(), paints);
    own.setLabelText("Copying /src/y\nin /dest");
    QTRY_COMPARE(labelPaints->painted.last(), QString("Copying /src/y\nin /dest"));
    QCOMPARE(own.size(), plain.size());
}

void TestOwnProgress::hiddenDialogAppearsWithItsLatestLabel()
{
    OwnProgressDialog own("Copying...", "Cancel", 0, 1000, nullptr, Qt::Tool);
    QProgressDialog plain("Copying...", "Cancel", 0, 1000, nullptr, Qt::Tool);
    const QStringList labels = growingLabels(30);
    for (QProgressDialog *dialog : { static_cast<QProgressDialog *>(&own), &plain }) {
        dialog->setMinimumSize(50, 50);
        for (const QString &text : labels)
            dialog->setLabelText(text);
        dialog->setValue(300);
    }
    // Hidden, the own dialog keeps its size instead of laying out each label.
    QVERIFY(own.size() != plain.size());

    QScopedPointer<PaintRecorder> labelPaints(recordLabel(shown<QLabel>(own)));
    QScopedPointer<PaintRecorder> barPaints(recordBar(shown<QProgressBar>(own)));
    own.show();
    plain.show();
    QCOMPARE(own.size(), plain.size());
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    QTRY_VERIFY(!labelPaints->painted.isEmpty() && !barPaints->painted.isEmpty());
    QCOMPARE(labelPaints->painted.first(), labels.last());
    QCOMPARE(barPaints->painted.first(), QString("300"));

    // Hidden and shown again (a cancel hides it), it shows what came meanwhile.
    own.hide();
    own.setLabelText("Copying /src/z\nin /dest");
    own.setValue(400);
    own.show();
    QTRY_COMPARE(labelPaints->painted.last(), QString("Copying /src/z\nin /dest"));
    QTRY_COMPARE(barPaints->painted.last(), QString("400"));
}

DRAGNDROP_TEST_MAIN(TestOwnProgress)
// Assistive tools meet the bar the user sees, not the hidden one, and read
// it by its name.
void TestOwnProgress::shownBarIsNamedForAccessibility()
{
    OwnProgressDialog own("Copying...", "Cancel", 0, 1000, nullptr, Qt::Tool);
    own.show();
    QVERIFY(QTest::qWaitForWindowExposed(&own));
    QProgressBar *const bar = shown<QProgressBar>(own);
    QVERIFY(bar);
    QCOMPARE(bar->accessibleName(), QStringLiteral("Progress"));
}

#include "tst_ownprogress.moc"
