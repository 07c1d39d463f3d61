#ifndef DRAGNDROP_APPTEST_H
#define DRAGNDROP_APPTEST_H

// What the application's tests share: settings and a Trash of their own, and
// a pane's names and selection as a user sees and makes them.

#include "iconpane.h"
#include "iconview.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Settings in a scratch folder (also for a user without a home folder) under
// the test program's name, and a scratch Trash, so that nothing a test does
// reaches the user's settings or Trash. Set up in initTestCase().
class AppTestSettings {
public:
    bool setUp()
    {
        if (!m_dir.isValid())
            return false;
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        QCoreApplication::setOrganizationName(QStringLiteral("DragNDropTests"));
        QCoreApplication::setApplicationName(
            QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        return true;
    }
    // The scratch folder, for files of the test's own.
    QString path() const { return m_dir.path(); }
    // Where the scratch Trash lives (XDG_DATA_HOME).
    QString dataHome() const { return m_dir.path() + QStringLiteral("/data"); }

private:
    QTemporaryDir m_dir;
};

// The names as the pane shows them, in the view's order.
inline QStringList shownNames(panes::IconPane *pane)
{
    panes::FileModel *model = pane->model();
    const QModelIndex root = pane->view()->rootIndex();
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row)
        names << model->fileName(model->index(row, 0, root));
    return names;
}

// Selects the named items of the pane's folder, once the view shows them; the
// last becomes the current item.
inline void selectNames(panes::IconPane *pane, const QStringList &names)
{
    QItemSelectionModel *selection = pane->view()->selectionModel();
    selection->clearSelection();
    for (const QString &name : names) {
        const QModelIndex index = pane->model()->index(pane->folder() + QLatin1Char('/') + name);
        QTRY_VERIFY(pane->view()->visualRect(index).isValid());
        selection->select(index, QItemSelectionModel::Select);
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    QCOMPARE(pane->selectedFiles().size(), names.size());
}

#endif
