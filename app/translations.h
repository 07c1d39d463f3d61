#ifndef PANES_TRANSLATIONS_H
#define PANES_TRANSLATIONS_H

class QLocale;
class QString;

namespace panes {

// Installs the translations that locale asks for: the library's and the
// application's texts from dragndrop_<language>.qm in directory, and the
// framework's own texts (dialog buttons) where the system has them. A locale
// without a shipped translation keeps the English texts. Returns true when
// the project's translation was found.
bool installTranslations(const QLocale &locale, const QString &directory);

} // namespace panes

#endif
