/*
 * Prepares and paints the items of the details and icon views. initStyleOption is the shared step:
 * for column 0 it puts the displayed name, a thumbnail or a dimmed icon into the option, and the
 * icon view's painting and line count both start from it, so that they work on the same text and
 * font. The icon view paints through paintItem, where a line limit and an opaque ground are all
 * that tell the short label from the whole name.
 */
#include "fileitemdelegate.h"

#include "cutmarks.h"
#include "filemodel.h"
#include "filetooltip.h"
#include "iconprovider.h"
#include "namelabel.h"
#include "nametypes.h"
#include "thumbnails.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>

namespace panes {

namespace {
// A cut item's icon, drawn faintly until the item is pasted.
QIcon dimmedIcon(const QIcon &icon, const QSize &size)
{
    // The pixmap can hold more device pixels than size asks for; the copy takes its size and
    // ratio, so that drawing at 0, 0 covers it exactly.
    const QPixmap source = icon.pixmap(size);
    QPixmap dimmed(source.size());
    dimmed.setDevicePixelRatio(source.devicePixelRatio());
    // A new pixmap's pixels are undefined until filled, and the faint drawing would blend with
    // them.
    dimmed.fill(Qt::transparent);
    QPainter painter(&dimmed);
    painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, source);
    painter.end();
    return QIcon(dimmed);
}
} // namespace

FileItemDelegate::FileItemDelegate(
    FileModel *model, const CutMarks *cutMarks, Thumbnails *thumbnails, QWidget *dialogParent)
    : RenameDelegate(model, dialogParent)
    , m_files(model)
    , m_cutMarks(cutMarks)
    , m_thumbnails(thumbnails)
{
}

void FileItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base goes first, as the steps below rework the text and icon it leaves in the option.
    RenameDelegate::initStyleOption(option, index);
    if (index.column() != 0) {
        // The selection holds the names: the rest of their rows goes with them.
        const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
        if (view && view->selectionModel()->isSelected(index.sibling(index.row(), 0)))
            option->state |= QStyle::State_Selected;
        return;
    }
    option->text = displayedName(option->text);
    // The type as the listing told it by the name: asked for each item
    // painted, it must not wait for the MIME database that other threads
    // hold while they tell new names.
    if (m_thumbnails && !m_files->isDir(index)
        && Thumbnails::isPicture(
            m_files->iconProvider()->nameTypes()->tell(m_files->fileName(index)).byExtension)) {
        const QPixmap thumbnail = m_thumbnails->thumbnail(
            m_files->filePath(index), m_files->lastModified(index).toSecsSinceEpoch());
        // A null thumbnail leaves the icon that is already in the option.
        if (!thumbnail.isNull())
            option->icon = QIcon(thumbnail);
    }
    // Comes after the thumbnail, so that a cut picture is dimmed as well.
    if (m_cutMarks && m_cutMarks->isCut(m_files->filePath(index)))
        option->icon = dimmedIcon(option->icon, option->decorationSize);
}

QString FileItemDelegate::toolTip(const QModelIndex &index) const
{
    const QModelIndex name = index.sibling(index.row(), 0);
    // Converted here, so that a name that looks like markup is shown as it is.
    return Qt::convertFromPlainText(fileToolTip(m_files->fileName(name), m_files->isDir(name),
                                        m_files->size(name), m_files->lastModified(name)),
        Qt::WhiteSpaceNoWrap);
}

bool FileItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return RenameDelegate::helpEvent(event, view, option, index);
    // The tip hides once the mouse leaves option.rect, which is in the viewport's coordinates;
    // hence the viewport as its widget.
    QToolTip::showText(event->globalPos(), toolTip(index), view->viewport(), option.rect);
    return true;
}

void IconItemDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    paintItem(painter, option, index, nameLines, false);
}

void IconItemDelegate::paintWholeName(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A limit of 0 lets the label have as many lines as the name needs.
    paintItem(painter, option, index, 0, true);
}

bool IconItemDelegate::nameIsCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Breaks the name at the width that paintItem uses, without a limit: four lines make this
    // true, exactly three do not.
    return nameLabelLines(opt.text, opt.font, opt.rect.width() - 2 * margin, 0).size() > nameLines;
}

QSize IconItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const int lineSpacing = QFontMetrics(option.font).lineSpacing();
    // As wide as the view's grid allows, so that long names use the room.
    const auto *list = qobject_cast<const QListView *>(option.widget);
    // A grid 100 wide gives 94; without a valid grid, an icon 48 wide gives 96.
    const int width = list && list->gridSize().isValid() ? list->gridSize().width() - 2 * margin
                                                         : option.decorationSize.width() * 2;
    // The margins lie above the icon, between icon and label, and below the label. Room for three
    // lines is kept for short names too, so that items have equal heights: a 48 pixel icon and a
    // line spacing of 15 give 9 + 48 + 45 = 102.
    return QSize(width, 3 * margin + option.decorationSize.height() + nameLines * lineSpacing);
}

void IconItemDelegate::paintItem(QPainter *painter, const QStyleOptionViewItem &option,
    const QModelIndex &index, int maxLines, bool opaque) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const bool selected = opt.state & QStyle::State_Selected;
    const bool hovered = opt.state & QStyle::State_MouseOver;
    const QPalette::ColorGroup group
        = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;

    const QSize iconSize = opt.decorationSize;
    const QRect iconRect(opt.rect.left() + (opt.rect.width() - iconSize.width()) / 2,
        opt.rect.top() + margin, iconSize.width(), iconSize.height());
    const int textWidth = opt.rect.width() - 2 * margin;
    const QStringList lines = nameLabelLines(opt.text, opt.font, textWidth, maxLines);
    const QFontMetrics metrics(opt.font);
    int widest = 0;
    for (const QString &line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // The ground hugs the widest line instead of filling the item: in an item 100 wide at left 0,
    // a widest line of 60 gives left 17 and width 66. QRect's bottom() is the last row inside the
    // icon, hence the + 1. With no line limit the rectangle may reach below the item.
    const QRect textRect(opt.rect.left() + (opt.rect.width() - widest) / 2 - margin,
        iconRect.bottom() + 1 + margin, widest + 2 * margin,
        int(lines.size()) * metrics.lineSpacing());

    painter->save();
    // Painted before the highlight, whose hover colour is translucent and would let what lies
    // beneath show through.
    if (opaque)
        painter->fillRect(textRect, opt.palette.brush(group, QPalette::Base));
    QColor highlight = opt.palette.color(group, QPalette::Highlight);
    if (selected) {
        painter->fillRect(textRect, highlight);
        // The label keeps the full colour, while the frame around the icon gets a light tint of
        // it.
        highlight.setAlpha(60);
        painter->fillRect(iconRect.adjusted(-2, -2, 2, 2), highlight);
    } else if (hovered) {
        highlight.setAlpha(40);
        painter->fillRect(textRect, highlight);
        painter->fillRect(iconRect.adjusted(-2, -2, 2, 2), highlight);
    }
    opt.icon.paint(painter, iconRect, Qt::AlignCenter, QIcon::Normal);
    painter->setFont(opt.font);
    painter->setPen(
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    for (int i = 0; i < lines.size(); ++i) {
        // Lines are centred in the item's text width, not in textRect, which puts them on the
        // icon's axis.
        const QRect lineRect(opt.rect.left() + margin, textRect.top() + i * metrics.lineSpacing(),
            textWidth, metrics.lineSpacing());
        painter->drawText(lineRect, Qt::AlignHCenter | Qt::AlignTop, lines.at(i));
    }
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the QStyleOption part, which both option classes share; the rectangle and
        // background are then set for the label.
        focus.QStyleOption::operator=(opt);
        focus.rect = textRect;
        focus.backgroundColor
            = opt.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

} // namespace panes
