#pragma once
// The main page (the main window's first page), where the clinic works every day: the date area
// with its clock and picture ring, the schedule preview of a child (birth and card date, "预览",
// the text, "打印"), the doses already given, and the card that is saved, or looked up by its
// card number. The due dates are those of the last successful preview; a card can be saved only
// after one. The page reaches the other pages only through the links the window gives it.

#include "clinic/CardRecord.h"
#include "store/Database.h"

#include "AppContext.h"

#include <QWidget>

#include <functional>

class LunarPanel;
class DoseScan;
class DoseScreening;
class FrmObservation;
struct ScreenedVisit;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

namespace store {
class CardSource;
class Database;
} // namespace store

class SchedulePage : public QWidget
{
    Q_OBJECT

public:
    /// What the page reads from, or asks of, the rest of the window.
    struct Links
    {
        /// The vaccination days ticked on the settings page, read at every computation.
        std::function<schedule::ClinicDays()> clinicDays;
        /// The text of the print size box of the settings page.
        std::function<QString()> printSize;
        /// Points the card source at a card number: whether there is such a card. Throws store::Error.
        std::function<bool(qlonglong)> selectCard;
        /// Applies the column display rule and shows the selected card through the record preview.
        std::function<void()> showSelectedCard;
        /// A card was added to the card file.
        std::function<void()> cardsChanged;
    };

    /// start is Start.sjk (null when its file is missing); sjk is the window's card source.
    SchedulePage(const AppContext& context, store::Database* start, store::CardSource& sjk, Links links,
                 QWidget* parent = nullptr);

    // The date area.
    QLabel* LabDTab;
    QDateEdit* DTPicker1;
    QScrollBar* VScroll1;
    QLabel* LabTime;
    QLabel* Image1[8];
    QLabel* Image2[2];
    QLabel* Image3;
    /// The lunar–solar panel, open while it has the focus.
    LunarPanel* PicCtoE;

    // The schedule preview.
    QLineEdit* Txtborn;
    QLineEdit* Txtjk;
    QPushButton* CmdPrview;
    QPlainTextEdit* TxtPrview;
    QPushButton* CmdPrint;
    /// Which child the preview shows: a new card not yet stored, or a stored card by its number.
    QLabel* LabCard;

    // The doses given.
    QComboBox* CmbName;
    QLineEdit* TxtDid;
    QListWidget* LstSee;
    QPushButton* Command2; // 确定: records the given dates on the card
    QPushButton* Command3; // 清除: empties the list of given doses
    /// The scan box and the site of the doses given, and their register rows.
    DoseScan* doseScan;
    DoseScreening* doseScreening;
    FrmObservation* observation; // 留观: the children given a dose today

    // The card.
    /// The card's boxes: 编号 (0), 父名 (1), 母名 (2), 姓名 (3), the 金卡号 to look up (4) and 电话 (5).
    QLineEdit* TxtSR[6];
    QPushButton* Command4; // 查询: looks up the card whose 金卡号 is in TxtSR[4]
    QComboBox* CmbDiZi;
    QComboBox* CmbSex;
    QPushButton* CmdIn;

    /// The window has become active for the first time: the birth date field takes the focus, the
    /// dose list is filled and the running number proposed.
    void loadSchedule();
    void proposeRunningNumber();
    void setAddresses(const QStringList& addresses);

    /// The due list of the last successful preview and whether there has been one.
    const schedule::DueList& dueList() const { return m_due; }
    bool scheduleComputed() const { return m_scheduleComputed; }
    /// The 金卡号 of the stored card the page shows; empty for a new card or none.
    QString shownCard() const { return m_shownCard; }
    /// The given dates, one per dose of the dose list; an invalid date where none is recorded.
    const QList<QDate>& givenDates() const { return m_given; }
    /// The preview text as stored and printed, lines joined with CR LF.
    QString previewText() const;
    /// The schedule as it stands now in Start.sjk. Throws store::Error.
    QList<schedule::ScheduleRow> scheduleRows();

public slots:
    void Txtborn_Change();
    void Txtjk_Change();
    void CmdPrview_Click();
    void TxtPrview_Change();
    void CmdPrint_Click();

    void CmbName_Click();
    void TxtDid_Change();
    void Command2_Click();
    void Command3_Click();

    void TxtSR_Change();
    void CmbSex_Click();
    void CmbDiZi_Click();
    void CmdIn_Click();
    void Command4_Click();

    void Image3_Click();
    /// The lunar-solar panel opens here.
    void VScroll1_GotFocus();

    /// A record preview of the database page: its text and the card's number.
    void showRecordPreview(const QString& text, const QString& goldCard);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The constructor's parts, in the order the controls are made (it is the tab order).
    void buildDateArea();
    void buildPreview();
    void buildDoses();
    void buildCard();

    /// Computes the due list from the schedule as it stands now.
    void DateOut();
    QList<schedule::GivenDose> givenDoses() const;
    /// The given dates recorded on the page, one per row of this schedule, matched by dose name.
    QList<QDate> recordedFor(const QList<schedule::ScheduleRow>& rows) const;
    /// Whether the preview shows the new schedule of the dates now in the two date boxes; says why not.
    bool previewMatchesBoxes();
    void showsNewCard(bool shown, const QString& goldCard = {});
    void fitBoxesToColumns();
    void focusNextBox(QWidget* from);
    void clearGivenDates();
    /// Computes and shows the new card's schedule of m_birth and m_card with the doses recorded.
    void showNewSchedule();
    void givenDatesChanged();
    /// Empties the boxes that describe a child: birth date, names, address, sex and phone.
    void clearChildBoxes();
    void rebuildGivenList();
    void updatePreviewButton();
    void updateCardButtons();
    void afterListChoice();
    void setPreview(const QString& text);
    std::optional<qlonglong> wholeCardNumber() const;
    /// Writes the given dates on the current card with their register rows, in one transaction;
    /// refused (store::Error) before anything is written when a row may not be written.
    void writeWithRegister(qlonglong goldCard, const store::Values& update,
                           const QList<QPair<QString, QDate>>& doses, const ScreenedVisit& visit);
    /// The recorded doses as (name, date), for the register's rows.
    QList<QPair<QString, QDate>> givenPairs() const;

    AppContext m_context;
    store::Database* m_start;
    store::CardSource& m_sjk;
    Links m_links;

    QDate m_birth;
    QDate m_card;
    schedule::DueList m_due;
    bool m_scheduleComputed = false;
    QList<QDate> m_given;
    bool m_showsNewCard = false; // the preview is the new schedule of m_birth and m_card
    QString m_shownCard;         // the 金卡号 of the stored card the preview shows, else empty
    /// The card the recorded doses belong to: empty for the new card, unset while the list is empty.
    std::optional<QString> m_givenCard;
    bool m_keepGiven = false; // 确定 shows the card it writes the recorded doses on
    bool m_keepBoxes = false; // the card just saved is shown beside the boxes it was saved from
    bool m_imageDown = false;
};
