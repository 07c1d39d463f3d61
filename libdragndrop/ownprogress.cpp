#include "ownprogress_p.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimerEvent>

namespace vo {
namespace filemanip_p {

namespace {
// About one refresh of a 60 Hz screen: nobody reads a label faster.
constexpr int frameMs = 16;
} // namespace

OwnProgressDialog::OwnProgressDialog(const QString &labelText, const QString &cancelButtonText,
    int minimum, int maximum, QWidget *parent, Qt::WindowFlags flags)
    : QProgressDialog(labelText, cancelButtonText, minimum, maximum, parent, flags)
    , m_label(findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
    , m_bar(findChild<QProgressBar *>(QString(), Qt::FindDirectChildrenOnly))
{
    Q_ASSERT(m_label && m_bar);
    // Hidden, a label neither repaints nor asks for a new layout on
    // setText(), and a bar does not measure its text on setValue().
    m_label->hide();
    m_bar->hide();
    m_shownLabel = new QLabel(this);
    m_shownLabel->setAlignment(m_label->alignment());
    m_shownLabel->setTextFormat(m_label->textFormat());
    m_shownLabel->setWordWrap(m_label->wordWrap());
    m_shownBar = new QProgressBar(this);
    m_shownBar->setFormat(m_bar->format());
    m_shownBar->setTextVisible(m_bar->isTextVisible());
    m_shownBar->setAlignment(m_bar->alignment());
    // The bar the user sees is the one assistive tools meet; both carry the
    // name, so that nobody names the hidden one alone.
    m_bar->setAccessibleName(QObject::tr("Progress"));
    m_shownBar->setAccessibleName(m_bar->accessibleName());
}

QSize OwnProgressDialog::sizeHint() const
{
    // QProgressDialog::setLabelText() resizes the dialog to this hint after
    // every change; the hint of the plain dialog shapes the whole label.
    if (!isVisible())
        return size();
    return m_shownHint.isValid() ? m_shownHint : QProgressDialog::sizeHint();
}

void OwnProgressDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        m_shownHint = QSize();
        resize(QProgressDialog::sizeHint());
        showLatest();
        m_frameTimer.start(frameMs, this);
    } else if (!visible) {
        m_frameTimer.stop();
        m_shownHint = QSize();
    }
    QProgressDialog::setVisible(visible);
}

void OwnProgressDialog::changeEvent(QEvent *event)
{
    // A new style lays the dialog out anew.
    QProgressDialog::changeEvent(event);
    placeShown();
}

void OwnProgressDialog::resizeEvent(QResizeEvent *event)
{
    QProgressDialog::resizeEvent(event);
    placeShown();
}

void OwnProgressDialog::placeShown()
{
    if (!m_shownBar)
        return; // still being built
    m_shownLabel->setGeometry(m_label->geometry());
    m_shownBar->setGeometry(m_bar->geometry());
}

void OwnProgressDialog::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_frameTimer.timerId())
        showLatest();
    else
        QProgressDialog::timerEvent(event);
}

void OwnProgressDialog::showLatest()
{
    if (m_shownBar->minimum() != m_bar->minimum() || m_shownBar->maximum() != m_bar->maximum())
        m_shownBar->setRange(m_bar->minimum(), m_bar->maximum());
    m_shownBar->setValue(m_bar->value());
    if (m_shownLabel->text() == m_label->text() && m_shownHint.isValid())
        return;
    m_shownLabel->setText(m_label->text());
    m_shownHint = QProgressDialog::sizeHint();
    // As the plain dialog does while shown: grow to the hint, never shrink.
    resize(m_shownHint.expandedTo(size()));
}

} // namespace filemanip_p
} // namespace vo
