#include "filelauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

namespace panes {

namespace {
// What the opener wrote to say why, kept short for the box.
QString reasonFrom(QProcess *process)
{
    QString reason = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
    if (reason.size() > 1000)
        reason = reason.left(1000) + QStringLiteral("…");
    return reason;
}
} // namespace

FileLauncher::FileLauncher(QWidget *dialogParent)
    : QObject(dialogParent)
    , m_dialogParent(dialogParent)
{
}

void FileLauncher::open(const QString &path)
{
    if (m_opener.isEmpty())
        return;
    // Without a parent: where the opener runs the application itself and
    // waits for it, closing the window must not end that application with
    // the process object. Each deletes itself once the opener has ended.
    auto *process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    const QPointer<FileLauncher> self(this);
    connect(process, &QProcess::errorOccurred, process,
        [self, process, path](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            if (self)
                self->showRefusal(path, process->errorString());
            process->deleteLater();
        });
    connect(process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), process,
        [self, process, path](int code, QProcess::ExitStatus status) {
            if ((status != QProcess::NormalExit || code != 0) && self)
                self->showRefusal(path, reasonFrom(process));
            process->deleteLater();
        });
    process->start(m_opener.first(), m_opener.mid(1) << path);
}

void FileLauncher::showRefusal(const QString &path, const QString &reason)
{
    QMessageBox box(QMessageBox::Warning, tr("Open"),
        tr("No application opens \"%1\".").arg(QFileInfo(path).fileName()), QMessageBox::Close,
        m_dialogParent);
    box.setInformativeText(reason.isEmpty() ? tr("Choose one with Open With….")
                                            : tr("The desktop said: %1").arg(reason));
    // A standard button, so that it keeps its place and role in every style.
    box.addButton(QMessageBox::Open);
    box.button(QMessageBox::Open)->setText(tr("Open &With…"));
    box.setDefaultButton(QMessageBox::Open);
    emit refused(path);
    if (box.exec() == QMessageBox::Open)
        openWith(path);
}

bool FileLauncher::openWith(const QString &path)
{
    bool given = false;
    const QString command = QInputDialog::getText(m_dialogParent, tr("Open With"),
        tr("Command that opens \"%1\" (the file is added at the end):")
            .arg(QFileInfo(path).fileName()),
        QLineEdit::Normal, QString(), &given)
                                .trimmed();
    if (!given || command.isEmpty())
        return false;
    QStringList arguments = QProcess::splitCommand(command);
    const QString program = arguments.takeFirst();
    if (QProcess::startDetached(program, arguments << path, QFileInfo(path).path()))
        return true;
    QMessageBox::warning(
        m_dialogParent, tr("Open With"), tr("\"%1\" could not be started.").arg(program));
    return false;
}

} // namespace panes
