#ifndef PANES_APPSETTINGS_H
#define PANES_APPSETTINGS_H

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
};

} // namespace panes

#endif
