#ifndef PANES_APPSETTINGS_H
#define PANES_APPSETTINGS_H

#include <QByteArray>
#include <QStringList>

namespace panes {

// The application's settings, kept between runs with QSettings under the
// application's organisation and name.
class AppSettings {
public:
    // "Number taken names automatically": moves give an item whose name is
    // taken in the receiving folder a free numbered name instead of
    // overwriting. Off unless the user turned it on.
    static bool autoRename();
    static void setAutoRename(bool on);

    // "Ask before copying and moving": drops and pastes ask the batch's
    // confirmation question although the user chose the action already.
    // Off unless the user turned it on.
    static bool askBeforeCopyMove();
    static void setAskBeforeCopyMove(bool on);

    // The window's size and place (QWidget::saveGeometry), empty at first.
    static QByteArray windowGeometry();
    static void setWindowGeometry(const QByteArray &geometry);

    // The folders the two panes showed when the window closed, left first;
    // empty at first.
    static QStringList paneFolders();
    static void setPaneFolders(const QStringList &folders);
    // paneFolders(), each folder that has gone since replaced by its nearest
    // existing parent; empty when none were kept (the program then opens
    // its playground).
    static QStringList existingPaneFolders();

    // "Show Hidden Files", off at first.
    static bool showHidden();
    static void setShowHidden(bool show);

    // The items' order: 0 name, 1 size, 2 date, 3 type (IconPane::SortKey),
    // ascending unless sortDescending.
    static int sortKey();
    static void setSortKey(int key);
    static bool sortDescending();
    static void setSortDescending(bool descending);

    // The panes show details instead of icons; off at first.
    static bool showDetails();
    static void setShowDetails(bool details);
};

} // namespace panes

#endif
