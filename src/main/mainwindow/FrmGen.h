#pragma once
// The main window: a column of six tabs on the left ("主介面", "数据库", "设置项", "查验",
// "说明书", "退出") and four pages on the right, of which one shows at a time. The tabs keep their
// numbers of old (LabSel(3) is "说明书", LabSel(4) "退出"); "查验", added later, is LabSel(5). It opens the
// database files the pages share, holds the card lock while it is open so the card file cannot be rebuilt
// under it, runs the clock, the title animation and the picture ring, and fills the shared lists when it
// first becomes active. Closing it, or "退出", ends the program after the bound settings are stored.

#include "AppContext.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class BrowserPage;
class CertificatePrint;
class QLabel;
class QTextBrowser;
class QTimer;
class SchedulePage;
class SchoolPage;
class SettingsPage;

namespace browser {
struct GridPrintSettings;
} // namespace browser
namespace store {
class CardLock;
class CardSource;
class Database;
} // namespace store

class FrmGen : public QWidget
{
    Q_OBJECT

public:
    explicit FrmGen(const AppContext& context, QWidget* parent = nullptr);
    ~FrmGen() override;

    static constexpr int kTabs = 6;
    static constexpr int kPages = 4;
    QLabel* LabSel[kTabs];
    QWidget* Picture1[kPages];
    QTimer* Timer1;

    SchedulePage* schedulePage() const { return m_schedule; }
    BrowserPage* browserPage() const { return m_browser; }
    SettingsPage* settingsPage() const { return m_settings; }
    SchoolPage* schoolPage() const { return m_school; }
    CertificatePrint* certificatePrint() const { return m_certificatePrint; }

    /// The tab whose background is transparent: the page that shows.
    int selectedTab() const { return m_selected; }
    /// A tab's background (invalid while transparent) and text colour.
    QColor tabBackground(int tab) const { return m_tabBack[tab]; }
    QColor tabText(int tab) const { return m_tabText[tab]; }
    /// Whether the shared lists have been filled (the window has been active once).
    bool listsLoaded() const { return m_activated; }

public slots:
    /// The window became active: the first time, the pages fill their shared lists.
    void Form_Activate();
    void LabSel_Click(int tab);
    void LabSel_MouseMove(int tab);
    void Picture1_MouseMove();
    void Timer1_Timer();
    /// Writes what the settings page keeps in bound boxes; runs before the window closes.
    void storeBoundSettings();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The shipped guide in a window of the program's own, when no browser takes it.
    void showGuide();
    QPointer<QTextBrowser> m_guide;
    void openFiles();
    void setTabLook(int tab, const QColor& background, const QColor& text);
    void setNormal(int tab);
    /// The page setup of the grid table print: the settings page's boxes as they stand.
    browser::GridPrintSettings printSettings() const;

    AppContext m_context;
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<store::Database> m_adjust;
    std::unique_ptr<store::CardLock> m_cardLock;
    std::unique_ptr<store::Database> m_cards;
    std::unique_ptr<store::CardSource> m_sjk;

    SchedulePage* m_schedule = nullptr;
    BrowserPage* m_browser = nullptr;
    SettingsPage* m_settings = nullptr;
    SchoolPage* m_school = nullptr;
    CertificatePrint* m_certificatePrint = nullptr;

    int m_selected = 0;
    QColor m_tabBack[kTabs];
    QColor m_tabText[kTabs];
    bool m_activated = false;
    bool m_stored = false;
    int m_titleTick = 0;
    int m_ringTick = 0;
    int m_frameTick = 0;
};
