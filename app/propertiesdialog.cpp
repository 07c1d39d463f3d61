/*
 * Shows a form of facts about the given files, all read once during construction except the size.
 * That row starts with a placeholder, and SizeWorker's measured signal replaces its text later.
 * Each value label carries its row's name as object name, which is how field() finds it again.
 */
#include "propertiesdialog.h"

#include "sizeworker.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace panes {

namespace {

QString kindOf(const QFileInfo &info)
{
    // Links are tested first because isDir() and exists() follow them: a link to a folder would
    // pass as a folder, a broken one as missing.
    if (info.isSymLink())
        return PropertiesDialog::tr("Link to %1")
            .arg(QDir::toNativeSeparators(info.symLinkTarget()));
    if (info.isDir())
        return PropertiesDialog::tr("Folder");
    if (!info.exists())
        return PropertiesDialog::tr("Missing");
    return QMimeDatabase().mimeTypeForFile(info).comment();
}

// In an English locale 25165824 gives "24.00 MiB (25,165,824 bytes)". When part could not be read
// the sum is a lower bound, and the text says so.
QString sizeText(qint64 bytes, bool complete)
{
    const QLocale locale;
    const QString size = PropertiesDialog::tr("%1 (%2 bytes)")
                             .arg(locale.formattedDataSize(bytes), locale.toString(bytes));
    if (!complete)
        return PropertiesDialog::tr("at least %1; some folders could not be read").arg(size);
    return size;
}

} // namespace

PropertiesDialog::PropertiesDialog(const QStringList &files, QWidget *parent)
    : QDialog(parent)
    , m_sizes(new SizeWorker(this))
{
    setObjectName(QStringLiteral("propertiesDialog"));
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);

    // value(0) yields an empty string for an empty list, where at(0) would be out of range.
    const QFileInfo first(files.value(0));
    if (files.size() == 1) {
        setWindowTitle(tr("Properties of %1").arg(first.fileName()));
        addRow(QStringLiteral("name"), tr("Name:"), first.fileName());
        addRow(QStringLiteral("kind"), tr("Kind:"), kindOf(first));
    } else {
        setWindowTitle(tr("Properties of %1 items").arg(files.size()));
        addRow(QStringLiteral("name"), tr("Name:"), tr("%1 items").arg(files.size()));
    }
    // With several items the first one's folder stands for all.
    addRow(QStringLiteral("location"), tr("Location:"),
        QDir::toNativeSeparators(first.absolutePath()));
    m_size = addRow(QStringLiteral("size"), tr("Size:"), tr("Measuring…"));
    // exists() follows links, so a broken link gets no such row and field("modified") is empty for
    // it.
    if (files.size() == 1 && first.exists())
        addRow(QStringLiteral("modified"), tr("Modified:"),
            QLocale().toString(first.lastModified(), QLocale::LongFormat));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Connected before measure() is called, so that no result can be missed; m_size must be set by
    // then too.
    connect(m_sizes, &SizeWorker::measured, this,
        [this](const QStringList &, qint64 bytes, bool complete) {
            m_size->setText(sizeText(bytes, complete));
        });
    m_sizes->measure(files);
}

QLabel *PropertiesDialog::addRow(const QString &name, const QString &label, const QString &text)
{
    // Created without a parent; adding it to the form makes it a child of the dialog, which
    // findChild() in field() relies on.
    auto *value = new QLabel(text);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_form->addRow(label, value);
    return value;
}

QString PropertiesDialog::field(const QString &name) const
{
    const QLabel *value = findChild<QLabel *>(name);
    return value ? value->text() : QString();
}

} // namespace panes
