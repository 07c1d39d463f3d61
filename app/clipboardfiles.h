#ifndef PANES_CLIPBOARDFILES_H
#define PANES_CLIPBOARDFILES_H

#include "clipboardformats.h"
#include "uri_drag.h"

namespace panes {

// What Copy and Cut put on the clipboard: the library's URI list of the
// files, then the standard formats of other applications, among them the
// two that mark a cut.
class ClipboardFiles : public vo::VoUriDrag {
    Q_OBJECT
public:
    ClipboardFiles(const QStringList &files, bool cut);

    // Set by Cut: a paste of this object moves the files.
    bool isCut() const { return m_cut; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;
#else
    QVariant retrieveData(const QString &mimeType, QVariant::Type type) const override;
#endif

private:
    bool m_cut;
    StandardFileFormats m_standard;
};

} // namespace panes

#endif
