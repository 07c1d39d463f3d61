#include "iconpane.h"

#include "appsettings.h"
#include "clipboardfiles.h"
#include "droppedfiles.h"
#include "fileaction.h"
#include "filemanip.h"
#include "folderaccess.h"
#include "iconprovider.h"
#include "iconview.h"
#include "renamedelegate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace panes {

namespace {
// The words that tell the panes and their parts apart for screen readers.
struct PaneNames {
    QString pane;
    QString view;
    QString location;
};

PaneNames paneNames(const QString &name)
{
    if (name == QLatin1String("left"))
        return { IconPane::tr("Left pane"), IconPane::tr("Files of the left pane"),
            IconPane::tr("Location of the left pane") };
    if (name == QLatin1String("right"))
        return { IconPane::tr("Right pane"), IconPane::tr("Files of the right pane"),
            IconPane::tr("Location of the right pane") };
    return { IconPane::tr("Pane %1").arg(name), IconPane::tr("Files of pane %1").arg(name),
        IconPane::tr("Location of pane %1").arg(name) };
}
} // namespace

IconPane::IconPane(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_icons(new IconProvider)
    , m_model(new QFileSystemModel(this))
    , m_location(new QLineEdit)
    , m_up(new QAction(style()->standardIcon(QStyle::SP_FileDialogToParent), tr("Up"), this))
    , m_view(nullptr)
{
    setObjectName(name + QStringLiteral("Pane"));
    // Writable so that names can be edited; the rename itself is the
    // library's (RenameDelegate), and drops never reach the model.
    m_model->setReadOnly(false);
    m_model->setIconProvider(m_icons.get());
    m_model->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    m_view = new IconView(m_model);
    m_view->setItemDelegate(new RenameDelegate(m_model, this));

    const PaneNames names = paneNames(name);
    setAccessibleName(names.pane);
    m_view->setAccessibleName(names.view);
    m_location->setAccessibleName(names.location);
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setToolTip(tr("The folder this pane shows; type a path and press Return."));
    m_up->setToolTip(tr("Show the folder that holds this one"));
    auto *upButton = new QToolButton;
    upButton->setDefaultAction(m_up);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(upButton);
    bar->addWidget(m_location);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(m_view);

    connect(m_up, &QAction::triggered, this, &IconPane::goUp);
    connect(m_location, &QLineEdit::returnPressed, this, &IconPane::applyLocation);
    connect(m_view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (m_model->isDir(index))
            setFolder(m_model->filePath(index));
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &IconPane::selectionChanged);
    connect(m_view, &IconView::filesDropped, this, &IconPane::handleDrop);
    m_view->installEventFilter(this);
    m_location->installEventFilter(this);
}

IconPane::~IconPane()
{
    // The model uses the icon provider until it is gone.
    delete m_model;
}

QString IconPane::folder() const
{
    return m_model->rootPath();
}

QStringList IconPane::selectedFiles() const
{
    return m_view->selectedFiles();
}

bool IconPane::setFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isDir())
        return false;
    const QString absolute = info.absoluteFilePath();
    m_view->setRootIndex(m_model->setRootPath(absolute));
    m_location->setText(QDir::toNativeSeparators(absolute));
    m_up->setEnabled(!QDir(absolute).isRoot());
    m_view->setNotice(folderUnreadableText(absolute));
    emit folderChanged(absolute);
    emit selectionChanged();
    return true;
}

void IconPane::setShowHidden(bool show)
{
    QDir::Filters filters = m_model->filter();
    filters.setFlag(QDir::Hidden, show);
    m_model->setFilter(filters);
}

void IconPane::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    setAccessibleDescription(active ? tr("Active pane") : QString());
    update();
}

void IconPane::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_active)
        return;
    // Inside the layout's margin of 2 pixels, around the bar and the view.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void IconPane::goUp()
{
    QDir dir(folder());
    if (dir.cdUp())
        setFolder(dir.absolutePath());
}

void IconPane::applyLocation()
{
    const QString typed = QDir::fromNativeSeparators(m_location->text().trimmed());
    if (setFolder(typed))
        return;
    QMessageBox::warning(
        this, tr("Location"), tr("There is no folder %1.").arg(QDir::toNativeSeparators(typed)));
    m_location->setText(QDir::toNativeSeparators(folder()));
}

void IconPane::handleDrop(const QStringList &files, const QString &folder,
    Qt::KeyboardModifiers modifiers, const QPoint &globalPos)
{
    // The drag source waits for the drop's answer: questions, menus and the
    // progress dialog come after it has it.
    QTimer::singleShot(0, this, [this, files, folder, modifiers, globalPos]() {
        FileAction action = actionForModifiers(modifiers);
        if (action == FileAction::None)
            action = askDropAction(this, globalPos);
        const bool result = runFileAction(action, files, folder, this, AppSettings::autoRename());
        emit fileActionFinished(actionName(action), result);
    });
}

void IconPane::putOnClipboard(bool cut)
{
    const QStringList files = selectedFiles();
    if (!files.isEmpty())
        QApplication::clipboard()->setMimeData(new ClipboardFiles(files, cut));
}

void IconPane::copySelection()
{
    putOnClipboard(false);
}

void IconPane::cutSelection()
{
    putOnClipboard(true);
}

void IconPane::paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    const QMimeData *content = clipboard->mimeData();
    const QStringList files = droppedFiles(content);
    if (files.isEmpty())
        return;
    // In this process the clipboard hands back the very object that Cut set.
    const auto *own = qobject_cast<const ClipboardFiles *>(content);
    const bool cut = own && own->isCut();
    const FileAction action = cut ? FileAction::Move : FileAction::Copy;
    const bool done = runFileAction(action, files, folder(), this, AppSettings::autoRename());
    emit fileActionFinished(actionName(action), done);
    // Moved files are no longer where the clipboard says.
    if (cut && done)
        clipboard->clear();
}

void IconPane::deleteSelection()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return;
    const QString text = files.size() == 1
        ? tr("Do you really want to delete %1?").arg(QDir::toNativeSeparators(files.first()))
        : tr("Do you really want to delete these %1 items?").arg(files.size());
    if (QMessageBox::question(
            this, tr("Delete"), text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // Each failure is reported by the library; the others are still removed.
    for (const QString &file : files)
        vo::FileManip::remove(file, this);
}

void IconPane::renameCurrent()
{
    const QModelIndex index = m_view->currentIndex();
    if (index.isValid())
        m_view->edit(index);
}

bool IconPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        emit activated();
    return QWidget::eventFilter(watched, event);
}

} // namespace panes
