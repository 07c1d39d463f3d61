#ifndef PANES_MENUITEMACCESSIBLE_H
#define PANES_MENUITEMACCESSIBLE_H

namespace panes {

// Screen readers meet a menu entry that is switched on and off (View → Show
// Hidden Files, the settings) as a check box, one of a choice (Sort By) as a
// radio button, each checkable with its checked state; Qt's own menu entries
// report only the checked state, so that an entry switched off reads as a
// plain command. Installed once for the whole application; the entries of
// every menu built afterwards get it.
void exposeCheckableMenuEntries();

} // namespace panes

#endif
