/*
 * Draws printed text lines on a coloured panel and finds a day in the conversion table from a
 * solar or a lunar date. openPanel and lookUp each build their own LunarTable on m_start, turn the
 * outcome, store errors included, into text and pass it to print, which keeps it in m_lines for
 * paintEvent to draw. The two clickable labels are plain QLabels, so their mouse events arrive
 * through eventFilter. The panel has to hold the focus while it is open, because losing it is what
 * closes it.
 */
#include "LunarPanel.h"

#include "clinic/LunarTable.h"
#include "platform/Failure.h"

#include "platform/KeyboardLayouts.h"
#include "store/Error.h"
#include "ui/Look.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHideEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

using ui::look::px;
using ui::look::twips;

namespace {

const QColor kPanelBack{192, 247, 175};
const QColor kHeadBack{96, 103, 255};
const QColor kLabelBack{192, 192, 255};
const QColor kLabelText{96, 103, 255};
const QColor kLabelHover{0, 0, 255};

/// The printed lines follow each other this far apart, so that the four empty lines clear the
/// clickable labels and the five lines of help end above today's lunar date.
const int kLineStep = px(195);

QLabel* clickable(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setToolTip(text);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the label would not fill itself with the Window colour set below, and the
    // panel's own background would show through.
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, kLabelBack);
    p.setColor(QPalette::WindowText, kLabelText);
    label->setPalette(p);
    label->setFont(ui::look::song(9, true));
    label->setGeometry(place);
    label->setCursor(Qt::PointingHandCursor);
    // Moves with no button pressed are reported only with tracking on, and the hover look depends
    // on them.
    label->setMouseTracking(true);
    return label;
}

} // namespace

LunarPanel::LunarPanel(const AppContext& context, store::Database* start, QWidget* parent)
    : QWidget(parent), m_context(context), m_start(start)
{
    setObjectName(QStringLiteral("PicCtoE"));
    setFont(ui::look::song(9));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    resize(px(3405), px(2025));

    Labhead = new QLabel(QStringLiteral("阴历阳历互换表"), this);
    Labhead->setObjectName(QStringLiteral("Labhead"));
    Labhead->setAlignment(Qt::AlignCenter);
    Labhead->setAutoFillBackground(true);
    QPalette head = Labhead->palette();
    head.setColor(QPalette::Window, kHeadBack);
    head.setColor(QPalette::WindowText, Qt::white);
    Labhead->setPalette(head);
    Labhead->setFont(ui::look::song(12));
    Labhead->setGeometry(twips(0, 0, 3405, 300));

    LabCtoE =
        clickable(this, QStringLiteral("LabCtoE"), QStringLiteral("阴历换阳历"), twips(210, 390, 1320, 300));
    LabEtoC =
        clickable(this, QStringLiteral("LabEtoC"), QStringLiteral("阳历换阴历"), twips(1875, 390, 1320, 300));
    for (QLabel* label : {LabCtoE, LabEtoC})
        label->installEventFilter(this);

    LabCh = new QLabel(this);
    LabCh->setObjectName(QStringLiteral("LabCh"));
    LabCh->setAlignment(Qt::AlignCenter);
    ui::look::styleLabel(LabCh, ui::look::kBlue, ui::look::song(9, true));
    LabCh->setGeometry(twips(0, 1770, 3405, 240));
    LabCh->hide();

    // A child left unhidden would appear together with its parent; openPanel is what shows it.
    hide();
}

// The hover state has no field of its own: it is read back from the underline and the text colour,
// which setHovered changes together.
bool LunarPanel::isHovered(const QLabel* label)
{
    return label->font().underline() && label->palette().color(QPalette::WindowText) == kLabelHover;
}

void LunarPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanelBack);
    painter.setPen(ui::look::kRule);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Each clickable label sits in a blue frame of its own.
    painter.setPen(ui::look::kBlue);
    // The outline runs 3 pixels outside the label on each side. The right and bottom take 2, not
    // 3, because drawRect draws those edges one pixel further out.
    for (const QLabel* label : {LabCtoE, LabEtoC})
        painter.drawRect(label->geometry().adjusted(-3, -3, 2, 2));
    for (int i = 0; i < m_lines.size(); ++i) {
        // A line wider than the panel (the range with four-digit years) is set smaller, not cut.
        QFont f = font();
        const int wide = QFontMetrics(f).horizontalAdvance(m_lines.at(i));
        if (wide > width() - 2 && wide > 0)
            f.setPointSizeF(f.pointSizeF() * (width() - 2) / wide);
        painter.setFont(f);
        painter.drawText(QRect(0, i * kLineStep, width(), kLineStep), Qt::AlignLeft | Qt::AlignVCenter,
                         m_lines.at(i));
    }
}

void LunarPanel::print(const QString& text)
{
    // Empty parts are kept: a blank line still takes one kLineStep when painted, and text() joins
    // back to exactly what was printed.
    m_lines = text.split(QStringLiteral("\r\n"));
    update();
}

void LunarPanel::openPanel()
{
    std::optional<schedule::CalendarDay> first;
    std::optional<schedule::CalendarDay> last;
    std::optional<schedule::CalendarDay> today;
    std::optional<QString> failure;
    try {
        schedule::LunarTable table(m_start);
        last = table.last();
        first = table.first();
        // Read last, so an error in any of these reads leaves today empty and the caption below
        // hidden.
        today = table.bySolarDate(m_context.clock.today());
    } catch (const store::Error& e) {
        failure = platform::failureMessage(e).text;
    }
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    LabCh->setText(schedule::todayLunarCaption(today ? today->lunar : QString()));
    LabCh->setVisible(today.has_value());
    print(failure ? schedule::lunarFailureText(*failure) : schedule::lunarHelpText(first, last));
}

void LunarPanel::OutDate(const schedule::CalendarDay& day)
{
    print(schedule::outDateText(day));
}

void LunarPanel::LabEtoC_Click()
{
    lookUp(QStringLiteral("请输入阳历："), &schedule::LunarTable::bySolarText);
}

void LunarPanel::LabCtoE_Click()
{
    lookUp(QStringLiteral("请输入农历："), &schedule::LunarTable::byLunarText);
}

// Both directions share this path; byText is the LunarTable member that reads the typed date,
// bySolarText or byLunarText.
void LunarPanel::lookUp(const QString& prompt,
                        std::optional<schedule::CalendarDay> (schedule::LunarTable::*byText)(const QString&))
{
    const std::optional<QString> typed = m_context.dialogs.input(prompt);
    // An input box that returns nothing gets the same text as a date the table does not hold.
    if (!typed) {
        print(schedule::lunarErrorText());
        return;
    }
    try {
        schedule::LunarTable table(m_start);
        const std::optional<schedule::CalendarDay> day = (table.*byText)(*typed);
        if (day)
            OutDate(*day);
        else
            print(schedule::lunarErrorText());
    } catch (const store::Error& e) {
        print(schedule::lunarFailureText(platform::failureMessage(e).text));
    }
}

void LunarPanel::setHovered(QLabel* label, bool hovered)
{
    // Mouse moves come in quick succession; palette and font are set only when the look really
    // changes.
    if (isHovered(label) == hovered)
        return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, hovered ? kLabelHover : kLabelText);
    label->setPalette(p);
    QFont f = label->font();
    f.setUnderline(hovered);
    label->setFont(f);
}

void LunarPanel::LabCtoE_MouseMove()
{
    setHovered(LabCtoE, true);
}

void LunarPanel::LabEtoC_MouseMove()
{
    setHovered(LabEtoC, true);
}

// Moving onto the bare panel is what ends the hover look, as the filter handles no Leave event for
// the labels.
void LunarPanel::PicCtoE_MouseMove()
{
    setHovered(LabCtoE, false);
    setHovered(LabEtoC, false);
}

void LunarPanel::mouseMoveEvent(QMouseEvent* event)
{
    PicCtoE_MouseMove();
    event->accept();
}

void LunarPanel::PicCtoE_LostFocus()
{
    hide();
}

void LunarPanel::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    if (platform::movesBetweenFields(*event))
        PicCtoE_LostFocus();
}

void LunarPanel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Another tab hid the page under it: that leaves the panel as surely as a click elsewhere,
    // and the keyboard must not stay with a panel nobody sees.
    if (!event->spontaneous() && !isHidden()) {
        // isHidden() is still false when only a parent was hidden. Hiding the panel itself keeps
        // it closed when the page comes back, and makes isHidden() true, so this branch is not
        // entered again.
        hide();
        clearFocus();
    }
}

bool LunarPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != LabCtoE && watched != LabEtoC)
        return false;
    auto* label = static_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        if (label == LabCtoE)
            LabCtoE_MouseMove();
        else
            LabEtoC_MouseMove();
        // The panel under the label must not take the move as one over the rest of the panel.
        return event->type() == QEvent::MouseMove;
    // A click counts on release, with the left button and still inside the label, so pressing and
    // then dragging off cancels it.
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            if (label == LabCtoE)
                LabCtoE_Click();
            else
                LabEtoC_Click();
        }
        // Every release over a label ends here, even one that triggered nothing, so neither the
        // label nor the panel handles it further.
        return true;
    default:
        return false;
    }
}
