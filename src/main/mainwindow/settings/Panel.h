#pragma once
// What the panels of the settings page share: the page they draw their controls on, the look of
// those controls, and the messages that say why a setting was not kept.

#include "AppContext.h"
#include "store/Database.h"
#include "ui/Controls.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRect;

namespace settings {

/// One block of the settings page. Its controls are children of the page itself, so they keep
/// their places on the page's one gradient; the panel owns their behaviour.
class Panel : public QObject
{
    Q_OBJECT

public:
    Panel(const AppContext& context, QWidget* page);

protected:
    /// Tells the user why a file refused the change.
    void refused(const store::Error& error) const;
    /// False, after saying why, when the file a setting goes into could not be opened.
    bool available(store::Database* db, store::DbFile file) const;
    /// Says that the marks of table could not be read, and keeps that table from being written.
    void marksUnread(const QString& table, const QString& what, const store::Error& error);
    /// Writes the check marks of each list into TheCheck of its table, row i for item i, all or
    /// none. Throws store::Error, and refuses a table whose marks were never read.
    void storeChecks(store::Database& db, const QList<QPair<QString, QListWidget*>>& lists) const;
    /// Ticks a list from TheCheck of table; an unreadable table leaves it unticked.
    void fillChecks(store::Database& db, QListWidget* list, const QString& table, const QString& what);
    /// The fields for Chinese text switch to the clinic's input method while they have the focus.
    void followInputMethod(QWidget* field);

    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext m_context;
    QWidget* m_page;

private:
    // Tables whose marks could not be read: their lists show the defaults, and "确定" must not
    // store those over the clinic's choices.
    QSet<QString> m_unreadMarks;
};

// The controls as the page draws them, placed in twips; text boxes, captions and drop-down lists
// come from ui's builder.
using ui::button;
QListWidget* list(QWidget* parent, const QString& name, const QRect& place);
void addCheckItem(QListWidget* list, const QString& text, bool checked);
/// Shows a stored text in a choice-only list; a text the list does not offer leaves it blank.
void showChoice(QComboBox* box, const QString& text);
int selectedRow(const QListWidget* list);
/// The check marks of a list, item by item.
QList<bool> marks(const QListWidget* list);

} // namespace settings
