#include "Panel.h"

#include "platform/Failure.h"
#include "store/Audit.h"
#include "store/Tables.h"
#include "store/Trouble.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

using ui::look::px;

namespace settings {

namespace {
const QString kTheCheck = QStringLiteral("TheCheck");
}

Panel::Panel(const AppContext& context, QWidget* page) : QObject(page), m_context(context), m_page(page) {}

void Panel::refused(const store::Error& error) const
{
    platform::tellFailure(m_context.dialogs, error);
}

bool Panel::available(store::Database* db, store::DbFile file) const
{
    // Every change of the settings page comes through here: the administrator's alone.
    if (!m_context.session.may(clinic::Action::Settings)) {
        m_context.dialogs.message(m_context.session.refusal(clinic::Action::Settings) +
                                      QStringLiteral("\r\n这项设置没有保存。"),
                                  platform::Dialogs::Icon::Warning);
        return false;
    }
    if (db)
        return true;
    m_context.dialogs.message(store::whyUnavailable(m_context.folder, file) +
                                  QStringLiteral("\r\n这项设置没有保存。"),
                              platform::Dialogs::Icon::Warning);
    return false;
}

void Panel::marksUnread(const QString& table, const QString& what, const store::Error& error)
{
    m_unreadMarks.insert(table);
    platform::tellFailure(
        m_context.dialogs, error,
        platform::Failure::step(what + QStringLiteral("设置读不出来："),
                                QStringLiteral("\r\n这次先按默认显示，原来的设置不会被改写。")));
}

void Panel::storeChecks(store::Database& db, const QList<QPair<QString, QListWidget*>>& lists) const
{
    for (const auto& list : lists) {
        if (m_unreadMarks.contains(list.first)) {
            throw store::Error(store::Error::Generic,
                               QStringLiteral("原来的设置没有读出来，为了不改写它，这项设置没有保存。"));
        }
    }
    store::Database::Transaction transaction(db);
    QList<store::Change> changes;
    for (const auto& [table, box] : lists) {
        const store::Rows rows = db.selectColumns(table, {kTheCheck});
        const QList<bool> checks = marks(box);
        for (int i = 0; i < checks.size() && i < rows.rows.size(); ++i) {
            if (rows.rows.at(i).value(0).toBool() != checks.at(i))
                changes.append(store::Change{table, QStringLiteral("第%1行").arg(rows.rows.at(i).rowid),
                                             kTheCheck, store::auditText(rows.rows.at(i).value(0).toBool()),
                                             store::auditText(checks.at(i))});
            db.update(table, rows.rows.at(i).rowid, {{kTheCheck, checks.at(i)}});
        }
    }
    store::appendAudit(db, m_context.session.stamp(m_context.clock.now()), changes);
    store::commitWrite(db, transaction);
}

void Panel::fillChecks(store::Database& db, QListWidget* list, const QString& table, const QString& what)
{
    const QSignalBlocker block(list);
    try {
        const store::Rows rows = db.selectColumns(table, {kTheCheck});
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(rows.rows.value(i).value(0).toBool() ? Qt::Checked : Qt::Unchecked);
    } catch (const store::Error& e) {
        marksUnread(table, what, e);
    }
    list->setCurrentRow(0);
}

void Panel::followInputMethod(QWidget* field)
{
    field->installEventFilter(this);
}

bool Panel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->isWidgetType() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        platform::followFocus(m_context.layouts, *static_cast<QFocusEvent*>(event));
    return false;
}

QListWidget* list(QWidget* parent, const QString& name, const QRect& place)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setFont(ui::look::song(9));
    ui::look::styleInput(l);
    return l;
}

void addCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void showChoice(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

QList<bool> marks(const QListWidget* list)
{
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i)
        checks.append(list->item(i)->checkState() == Qt::Checked);
    return checks;
}

} // namespace settings
