/*
 * Loads translation files for a locale and installs them in the application object, which must
 * exist before the call. Only the project's own file decides the result.
 */
#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace panes {

namespace {
QString frameworkTranslationsPath()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

bool install(const QLocale &locale, const QString &name, const QString &directory)
{
    // The application owns the translator, which must live as long as it is installed; one that
    // fails is deleted at once.
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, name, QStringLiteral("_"), directory)
        && QCoreApplication::installTranslator(translator))
        return true;
    delete translator;
    return false;
}
} // namespace

bool installTranslations(const QLocale &locale, const QString &directory)
{
    // The framework's texts are optional: without them the buttons stay English.
    install(locale, QStringLiteral("qtbase"), frameworkTranslationsPath());
    // Installed last, so Qt searches it first.
    return install(locale, QStringLiteral("dragndrop"), directory);
}

} // namespace panes
