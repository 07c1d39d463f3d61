#ifndef PANES_PROPERTIESDIALOG_H
#define PANES_PROPERTIESDIALOG_H

#include <QDialog>
#include <QStringList>

class QFormLayout;
class QLabel;

namespace panes {

class SizeWorker;

// What the user learns of one or more items: name, kind, location, the
// size (measured off the GUI thread, folder trees in full, with a note when
// part could not be read) and, for one item, when it was changed last.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesDialog(const QStringList &files, QWidget *parent = nullptr);

    // The text of a row ("name", "kind", "location", "size", "modified").
    QString field(const QString &name) const;
    SizeWorker *sizeWorker() const { return m_sizes; }

private:
    QLabel *addRow(const QString &name, const QString &label, const QString &text);

    SizeWorker *m_sizes;
    QFormLayout *m_form = nullptr;
    QLabel *m_size = nullptr;
};

} // namespace panes

#endif
