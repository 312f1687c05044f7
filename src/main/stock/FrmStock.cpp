#include "FrmStock.h"

#include "clinic/TraceCode.h"
#include "pages/StockPages.h"
#include "platform/Failure.h"
#include "print/PrintSurface.h"
#include "store/Database.h"
#include "store/Error.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stock = clinic::stock;
namespace cold = clinic::coldchain;

namespace {

QDateEdit* dateBox(QWidget* parent, const QString& name, const QDate& day)
{
    auto* box = new QDateEdit(day, parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ui::look::styleInput(box);
    return box;
}

QTableWidget* grid(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QTableWidgetItem* fixedCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QString lotLabel(const stock::LedgerLine& l)
{
    return QStringLiteral("%1　批号 %2（库存 %3）").arg(l.productName, l.lot).arg(l.closing);
}

} // namespace

FrmStock::FrmStock(const AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context)
{
    setObjectName(QStringLiteral("FrmStock"));
    setWindowTitle(QStringLiteral("疫苗库存"));
    setFont(ui::look::song(10.5));
    resize(900, 600);
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("stockTabs"));
    m_tabs->addTab(makeStockTab(), QStringLiteral("库存"));
    m_tabs->addTab(makeReceiptTab(), QStringLiteral("入库"));
    m_tabs->addTab(makeMoveTab(), QStringLiteral("变动"));
    m_tabs->addTab(makeCountTab(), QStringLiteral("盘点"));
    m_tabs->addTab(makeFridgeTab(), QStringLiteral("冰箱"));
    layout->addWidget(m_tabs);
    auto* close = ui::button(this, QStringLiteral("closeButton"), QStringLiteral("关闭"), {});
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(close, 0, Qt::AlignRight);

    // Every account reads the stock; the writing buttons are for those who may record it, and
    // each handler asks again.
    const bool writes = m_context.session.may(clinic::Action::RecordStock);
    for (QPushButton* b : std::as_const(m_writeButtons))
        b->setEnabled(writes);
    try {
        m_records = std::make_unique<store::Database>(m_context.folder, store::DbFile::Records);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::window(m_context.folder),
                              windowTitle());
    }
    reload();
}

FrmStock::~FrmStock() = default;

QWidget* FrmStock::makeStockTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    v->addWidget(ui::caption(tab, QStringLiteral("warningCaption"), QStringLiteral("提醒：")).heading());
    m_warnings = new QListWidget(tab);
    m_warnings->setObjectName(QStringLiteral("warningList"));
    m_warnings->setMaximumHeight(120);
    v->addWidget(m_warnings);
    m_stockGrid = grid(tab, QStringLiteral("stockGrid"),
                       {QStringLiteral("疫苗"), QStringLiteral("批号"), QStringLiteral("有效期"),
                        QStringLiteral("库存（剂）")});
    m_stockGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(m_stockGrid, 1);
    auto* h = new QHBoxLayout;
    const QDate today = m_context.clock.today();
    m_ledgerFrom = dateBox(tab, QStringLiteral("ledgerFrom"), QDate(today.year(), today.month(), 1));
    m_ledgerTo = dateBox(tab, QStringLiteral("ledgerTo"), today);
    h->addWidget(new QLabel(QStringLiteral("台账期间："), tab));
    h->addWidget(m_ledgerFrom);
    h->addWidget(new QLabel(QStringLiteral("至"), tab));
    h->addWidget(m_ledgerTo);
    auto* print = ui::button(tab, QStringLiteral("printLedger"), QStringLiteral("打印台账"), {});
    connect(print, &QPushButton::clicked, this, &FrmStock::printLedger_Click);
    h->addWidget(print);
    h->addStretch();
    v->addLayout(h);

    // The clinic's own thresholds of the warnings.
    auto* settings = new QHBoxLayout;
    m_warnDays = ui::textBox(tab, QStringLiteral("warnDays")).maxLength(3);
    m_warnDays->setMaximumWidth(60);
    auto* saveDays = ui::button(tab, QStringLiteral("saveWarnDays"), QStringLiteral("保存天数"), {});
    m_minimumProduct = ui::dropDown(tab, QStringLiteral("minimumProduct"));
    m_minimum = ui::textBox(tab, QStringLiteral("minimum")).maxLength(6);
    m_minimum->setMaximumWidth(80);
    auto* saveMinimum = ui::button(tab, QStringLiteral("saveMinimum"), QStringLiteral("保存最低库存"), {});
    m_writeButtons << saveDays << saveMinimum;
    settings->addWidget(new QLabel(QStringLiteral("近效期提醒天数："), tab));
    settings->addWidget(m_warnDays);
    settings->addWidget(saveDays);
    settings->addSpacing(20);
    settings->addWidget(new QLabel(QStringLiteral("最低库存："), tab));
    settings->addWidget(m_minimumProduct, 1);
    settings->addWidget(m_minimum);
    settings->addWidget(saveMinimum);
    v->addLayout(settings);
    connect(saveDays, &QPushButton::clicked, this, &FrmStock::saveWarnDays_Click);
    connect(saveMinimum, &QPushButton::clicked, this, &FrmStock::saveMinimum_Click);
    connect(m_minimumProduct, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || !m_records)
            return;
        try {
            m_minimum->setText(
                QString::number(stock::minimums(*m_records).value(m_minimumProduct->currentData().toInt())));
        } catch (const store::Error&) {
            m_minimum->clear(); // shown empty; saving tells what stands in the way
        }
    });
    return tab;
}

void FrmStock::saveWarnDays_Click()
{
    if (!mayWrite())
        return;
    bool number = false;
    const int days = m_warnDays->text().trimmed().toInt(&number);
    if (!number || days < 1 || days > 365) {
        m_context.dialogs.message(QStringLiteral("近效期提醒天数应在 1 到 365 之间。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        stock::setWarnDays(*m_records, days, m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    reload();
}

void FrmStock::saveMinimum_Click()
{
    if (!mayWrite())
        return;
    bool number = false;
    const int minimum = m_minimum->text().trimmed().toInt(&number);
    if (m_minimumProduct->currentIndex() < 0 || !number || minimum < 0) {
        m_context.dialogs.message(QStringLiteral("请选择疫苗，并填写 0 或更多的剂数作为最低库存。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        stock::setMinimum(*m_records, m_minimumProduct->currentData().toInt(), minimum, m_context.session,
                          m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    reload();
}

QWidget* FrmStock::makeReceiptTab()
{
    auto* tab = new QWidget(this);
    auto* form = new QFormLayout(tab);
    m_receiptScan = ui::textBox(tab, QStringLiteral("receiptScan")).maxLength(200);
    m_receiptProduct = ui::dropDown(tab, QStringLiteral("receiptProduct"));
    m_receiptLot = ui::textBox(tab, QStringLiteral("receiptLot")).maxLength(20);
    m_receiptExpiry = dateBox(tab, QStringLiteral("receiptExpiry"), m_context.clock.today().addYears(1));
    m_receiptDate = dateBox(tab, QStringLiteral("receiptDate"), m_context.clock.today());
    m_receiptQuantity = ui::textBox(tab, QStringLiteral("receiptQuantity")).maxLength(7);
    m_receiptSupplier = ui::textBox(tab, QStringLiteral("receiptSupplier")).maxLength(60);
    m_receiptSupplier->setText(QStringLiteral("县疾控中心"));
    m_receiptTemperature = new QCheckBox(QStringLiteral("已查验运输温度记录"), tab);
    m_receiptTemperature->setObjectName(QStringLiteral("receiptTemperature"));
    m_receiptFridge = ui::dropDown(tab, QStringLiteral("receiptFridge"));
    form->addRow(QStringLiteral("扫描包装追溯码："), m_receiptScan);
    form->addRow(QStringLiteral("疫苗产品："), m_receiptProduct);
    form->addRow(QStringLiteral("批号："), m_receiptLot);
    form->addRow(QStringLiteral("有效期："), m_receiptExpiry);
    form->addRow(QStringLiteral("入库日期："), m_receiptDate);
    form->addRow(QStringLiteral("数量（剂）："), m_receiptQuantity);
    form->addRow(QStringLiteral("供货单位："), m_receiptSupplier);
    form->addRow(QString(), m_receiptTemperature);
    form->addRow(QStringLiteral("存放冰箱："), m_receiptFridge);
    auto* save = ui::button(tab, QStringLiteral("saveReceipt"), QStringLiteral("入库"), {});
    m_writeButtons << save;
    form->addRow(QString(), save);
    connect(m_receiptScan, &QLineEdit::returnPressed, this, &FrmStock::receiptScan_Enter);
    connect(save, &QPushButton::clicked, this, &FrmStock::saveReceipt_Click);
    return tab;
}

QWidget* FrmStock::makeMoveTab()
{
    auto* tab = new QWidget(this);
    auto* form = new QFormLayout(tab);
    m_moveLot = ui::dropDown(tab, QStringLiteral("moveLot"));
    m_moveKind = ui::dropDown(tab, QStringLiteral("moveKind")).items(stock::moveKinds());
    m_moveDate = dateBox(tab, QStringLiteral("moveDate"), m_context.clock.today());
    m_moveQuantity = ui::textBox(tab, QStringLiteral("moveQuantity")).maxLength(7);
    m_moveReason = ui::textBox(tab, QStringLiteral("moveReason")).maxLength(100);
    form->addRow(QStringLiteral("疫苗和批号："), m_moveLot);
    form->addRow(QStringLiteral("类别："), m_moveKind);
    form->addRow(QStringLiteral("日期："), m_moveDate);
    form->addRow(QStringLiteral("数量（剂）："), m_moveQuantity);
    form->addRow(QStringLiteral("原因："), m_moveReason);
    auto* save = ui::button(tab, QStringLiteral("saveMove"), QStringLiteral("记录变动"), {});
    m_writeButtons << save;
    form->addRow(QString(), save);
    connect(save, &QPushButton::clicked, this, &FrmStock::saveMove_Click);
    return tab;
}

QWidget* FrmStock::makeCountTab()
{
    auto* tab = new QWidget(this);
    auto* v = new QVBoxLayout(tab);
    v->addWidget(ui::caption(tab, QStringLiteral("countCaption"),
                             QStringLiteral("填写每个批号的实盘数；与账面数不同时写明原因。"))
                     .heading());
    m_countGrid = grid(tab, QStringLiteral("countGrid"),
                       {QStringLiteral("疫苗"), QStringLiteral("批号"), QStringLiteral("有效期"),
                        QStringLiteral("账面数"), QStringLiteral("实盘数"), QStringLiteral("差异原因")});
    v->addWidget(m_countGrid, 1);
    auto* save = ui::button(tab, QStringLiteral("saveCount"), QStringLiteral("保存并打印盘点表"), {});
    m_writeButtons << save;
    connect(save, &QPushButton::clicked, this, &FrmStock::saveCount_Click);
    v->addWidget(save, 0, Qt::AlignRight);
    return tab;
}

QWidget* FrmStock::makeFridgeTab()
{
    auto* tab = new QWidget(this);
    auto* h = new QHBoxLayout(tab);
    auto* left = new QFormLayout;
    m_fridgeList = new QListWidget(tab);
    m_fridgeList->setObjectName(QStringLiteral("fridgeList"));
    m_fridgeName = ui::textBox(tab, QStringLiteral("fridgeName")).maxLength(20);
    m_fridgePlace = ui::textBox(tab, QStringLiteral("fridgePlace")).maxLength(40);
    auto* addFridge = ui::button(tab, QStringLiteral("saveFridge"), QStringLiteral("添加冰箱"), {});
    m_writeButtons << addFridge;
    left->addRow(m_fridgeList);
    left->addRow(QStringLiteral("名称："), m_fridgeName);
    left->addRow(QStringLiteral("位置："), m_fridgePlace);
    left->addRow(QString(), addFridge);
    h->addLayout(left, 1);

    auto* right = new QFormLayout;
    m_readingFridge = ui::dropDown(tab, QStringLiteral("readingFridge"));
    m_readingTime = new QDateTimeEdit(m_context.clock.now(), tab);
    m_readingTime->setObjectName(QStringLiteral("readingTime"));
    m_readingTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_readingCelsius = ui::textBox(tab, QStringLiteral("readingCelsius")).maxLength(6);
    auto* saveReading = ui::button(tab, QStringLiteral("saveReading"), QStringLiteral("记录温度"), {});
    m_writeButtons << saveReading;
    right->addRow(QStringLiteral("冰箱："), m_readingFridge);
    right->addRow(QStringLiteral("时间："), m_readingTime);
    right->addRow(QStringLiteral("温度（℃）："), m_readingCelsius);
    right->addRow(QString(), saveReading);
    m_undecidedList = new QListWidget(tab);
    m_undecidedList->setObjectName(QStringLiteral("undecidedList"));
    right->addRow(QStringLiteral("待处置的超温："), m_undecidedList);
    auto* keep = ui::button(tab, QStringLiteral("keepStock"), QStringLiteral("保留疫苗"), {});
    auto* damage = ui::button(tab, QStringLiteral("damageStock"), QStringLiteral("报损"), {});
    m_writeButtons << keep << damage;
    auto* decisions = new QHBoxLayout;
    decisions->addWidget(keep);
    decisions->addWidget(damage);
    right->addRow(QString(), decisions);
    m_logMonth = dateBox(tab, QStringLiteral("logMonth"), m_context.clock.today());
    m_logMonth->setDisplayFormat(QStringLiteral("yyyy-MM"));
    auto* printLog = ui::button(tab, QStringLiteral("printFridgeLog"), QStringLiteral("打印温度记录"), {});
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(m_logMonth);
    logRow->addWidget(printLog);
    right->addRow(QStringLiteral("月份："), logRow);
    h->addLayout(right, 2);

    connect(addFridge, &QPushButton::clicked, this, &FrmStock::saveFridge_Click);
    connect(saveReading, &QPushButton::clicked, this, &FrmStock::saveReading_Click);
    connect(keep, &QPushButton::clicked, this, [this] { decide_Click(cold::kKeep); });
    connect(damage, &QPushButton::clicked, this, [this] { decide_Click(cold::kDamaged); });
    connect(printLog, &QPushButton::clicked, this, &FrmStock::printFridgeLog_Click);
    return tab;
}

void FrmStock::reload()
{
    if (!m_records)
        return;
    const QDate today = m_context.clock.today();
    QStringList warnings;
    try {
        m_products = clinic::currentProducts(*m_records);
        m_stock = stock::stockOn(*m_records, today);
        m_fridges = cold::fridges(*m_records);
        m_undecided = cold::undecided(*m_records);
        m_count = stock::countSheet(*m_records, today);
        warnings = cold::loginWarnings(m_context.folder, today);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    m_warnings->clear();
    m_warnings->addItems(warnings);

    m_stockGrid->setRowCount(0);
    m_moveLot->clear();
    for (int i = 0; i < m_stock.size(); ++i) {
        const stock::LedgerLine& l = m_stock.at(i);
        if (l.closing == 0)
            continue;
        const int row = m_stockGrid->rowCount();
        m_stockGrid->insertRow(row);
        m_stockGrid->setItem(row, 0, fixedCell(l.productName));
        m_stockGrid->setItem(row, 1, fixedCell(l.lot));
        m_stockGrid->setItem(row, 2, fixedCell(l.expiry.toString(Qt::ISODate)));
        m_stockGrid->setItem(row, 3, fixedCell(QString::number(l.closing)));
        m_moveLot->addItem(lotLabel(l), i);
    }
    m_moveLot->setCurrentIndex(-1);

    const QString product = m_receiptProduct->currentText();
    const QString minimumOf = m_minimumProduct->currentText();
    m_receiptProduct->clear();
    m_minimumProduct->clear();
    for (const clinic::Product& p : std::as_const(m_products)) {
        m_receiptProduct->addItem(p.name, p.id);
        m_minimumProduct->addItem(p.name, p.id);
    }
    m_receiptProduct->setCurrentIndex(m_receiptProduct->findText(product));
    m_minimumProduct->setCurrentIndex(m_minimumProduct->findText(minimumOf));
    try {
        m_warnDays->setText(QString::number(stock::warnDays(*m_records)));
    } catch (const store::Error&) {
        m_warnDays->clear(); // the warnings above have told what stands in the way
    }

    m_fridgeList->clear();
    m_receiptFridge->clear();
    m_readingFridge->clear();
    m_receiptFridge->addItem(QString(), 0);
    for (const cold::Fridge& f : std::as_const(m_fridges)) {
        m_fridgeList->addItem(
            f.place.isEmpty() ? f.name : f.name + QStringLiteral("（") + f.place + QStringLiteral("）"));
        m_receiptFridge->addItem(f.name, f.id);
        m_readingFridge->addItem(f.name, f.id);
    }
    m_undecidedList->clear();
    for (const cold::Reading& r : std::as_const(m_undecided))
        m_undecidedList->addItem(QStringLiteral("%1　%2　%3 ℃　%4")
                                     .arg(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                     .arg(m_readingFridge->itemText(m_readingFridge->findData(r.fridge)))
                                     .arg(r.celsius, 0, 'f', 1)
                                     .arg(r.action));

    m_countGrid->setRowCount(int(m_count.size()));
    for (int row = 0; row < m_count.size(); ++row) {
        const stock::CountLine& l = m_count.at(row);
        m_countGrid->setItem(row, 0, fixedCell(l.productName));
        m_countGrid->setItem(row, 1, fixedCell(l.lot));
        m_countGrid->setItem(row, 2, fixedCell(l.expiry.toString(Qt::ISODate)));
        m_countGrid->setItem(row, 3, fixedCell(QString::number(l.computed)));
        m_countGrid->setItem(row, 4, new QTableWidgetItem(QString::number(l.counted)));
        m_countGrid->setItem(row, 5, new QTableWidgetItem(QString()));
    }
}

bool FrmStock::mayWrite()
{
    if (!m_records)
        return false;
    return allowed(m_context, clinic::Action::RecordStock);
}

void FrmStock::receiptScan_Enter()
{
    const clinic::TraceCodeReading reading = clinic::readTraceCode(m_receiptScan->text());
    m_receiptScan->clear();
    if (!reading.code) {
        m_context.dialogs.message(reading.problem, platform::Dialogs::Icon::Warning);
        return;
    }
    const std::optional<clinic::Product> product = clinic::productOfCode(m_products, *reading.code);
    if (!product) {
        m_context.dialogs.message(
            QStringLiteral("这个追溯码不属于任何已登记的疫苗产品。请先在设置程序的“疫苗产品”中添加它。"),
            platform::Dialogs::Icon::Warning);
        return;
    }
    m_receiptProduct->setCurrentIndex(m_receiptProduct->findData(product->id));
    // A 20-digit code names the product alone: its lot and expiry are typed from the box.
    if (!reading.code->lot.isEmpty())
        m_receiptLot->setText(reading.code->lot);
    if (reading.code->expiry.isValid())
        m_receiptExpiry->setDate(reading.code->expiry);
    m_receiptQuantity->setFocus();
}

void FrmStock::saveReceipt_Click()
{
    if (!mayWrite())
        return;
    stock::Receipt r;
    r.date = m_receiptDate->date();
    r.product = m_receiptProduct->currentIndex() >= 0 ? m_receiptProduct->currentData().toInt() : 0;
    r.productName = m_receiptProduct->currentText();
    r.lot = m_receiptLot->text();
    r.expiry = m_receiptExpiry->date();
    bool number = false;
    r.quantity = m_receiptQuantity->text().trimmed().toInt(&number);
    if (!number) {
        m_context.dialogs.message(QStringLiteral("入库数量应为大于 0 的剂数。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    r.supplier = m_receiptSupplier->text();
    r.temperatureRecord = m_receiptTemperature->isChecked();
    r.fridge = m_receiptFridge->currentData().toInt();
    if (const QString problem = stock::receiptProblem(r, m_context.clock.today()); !problem.isEmpty()) {
        m_context.dialogs.message(problem, platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        stock::recordReceipt(*m_records, r, m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    m_receiptLot->clear();
    m_receiptQuantity->clear();
    m_receiptTemperature->setChecked(false);
    reload();
    m_context.dialogs.message(
        QStringLiteral("已入库：%1 批号 %2，%3 剂。").arg(r.productName, r.lot).arg(r.quantity));
}

void FrmStock::saveMove_Click()
{
    if (!mayWrite())
        return;
    if (m_moveLot->currentIndex() < 0) {
        m_context.dialogs.message(QStringLiteral("请选择变动的疫苗和批号。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    const stock::LedgerLine& l = m_stock.at(m_moveLot->currentData().toInt());
    stock::Move m;
    m.date = m_moveDate->date();
    m.product = l.product;
    m.lot = l.lot;
    m.kind = m_moveKind->currentText();
    bool number = false;
    m.quantity = m_moveQuantity->text().trimmed().toInt(&number);
    m.reason = m_moveReason->text();
    if (!number || m.quantity <= 0) {
        m_context.dialogs.message(QStringLiteral("变动数量应为大于 0 的剂数。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (const QString problem = stock::moveProblem(m, m_context.clock.today()); !problem.isEmpty()) {
        m_context.dialogs.message(problem, platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        if (const QString question = stock::moveQuestion(*m_records, m);
            !question.isEmpty() && !m_context.dialogs.ask(question, platform::Dialogs::Icon::Question, {},
                                                          platform::Dialogs::Answer::No))
            return;
        stock::recordMove(*m_records, m, m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    m_moveQuantity->clear();
    m_moveReason->clear();
    reload();
    m_context.dialogs.message(QStringLiteral("库存变动已记录。"));
}

void FrmStock::saveCount_Click()
{
    if (!mayWrite())
        return;
    QList<stock::CountLine> lines = m_count;
    for (int row = 0; row < lines.size(); ++row) {
        bool number = false;
        const qint64 counted = m_countGrid->item(row, 4)->text().trimmed().toLongLong(&number);
        if (!number || counted < 0) {
            m_context.dialogs.message(QStringLiteral("第 %1 行（批号 %2）的实盘数应为 0 或更多的剂数。")
                                          .arg(row + 1)
                                          .arg(lines.at(row).lot),
                                      platform::Dialogs::Icon::Warning);
            return;
        }
        lines[row].counted = counted;
        lines[row].reason = m_countGrid->item(row, 5)->text();
    }
    int count = 0;
    const QDate day = m_context.clock.today();
    try {
        count = stock::recordCount(*m_records, day, lines, m_context.session, m_context.clock.now());
        lines = stock::keptCount(*m_records, count);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    reload();
    m_context.dialogs.message(QStringLiteral("盘点已保存（盘点号 %1）。").arg(count));
    preview([lines, day, count](print::PrintSurface& s) { stockpages::drawCount(s, lines, day, count); });
}

void FrmStock::printLedger_Click()
{
    const QDate from = m_ledgerFrom->date();
    const QDate to = m_ledgerTo->date();
    if (from > to) {
        m_context.dialogs.message(QStringLiteral("台账的起始日期不能晚于截止日期。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (!m_records)
        return;
    QList<stock::LedgerLine> lines;
    try {
        lines = stock::ledger(*m_records, from, to);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    const QDate today = m_context.clock.today();
    preview([lines, from, to, today](print::PrintSurface& s) {
        stockpages::drawLedger(s, lines, from, to, today);
    });
}

void FrmStock::saveFridge_Click()
{
    if (!mayWrite())
        return;
    try {
        cold::saveFridge(*m_records,
                         cold::Fridge{0, m_fridgeName->text(), m_fridgePlace->text().trimmed(), false, {}},
                         m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    m_fridgeName->clear();
    m_fridgePlace->clear();
    reload();
}

void FrmStock::saveReading_Click()
{
    if (!mayWrite())
        return;
    cold::Reading r;
    r.fridge = m_readingFridge->currentIndex() >= 0 ? m_readingFridge->currentData().toInt() : 0;
    r.time = m_readingTime->dateTime();
    const std::optional<double> celsius = cold::parseCelsius(m_readingCelsius->text());
    if (!celsius) {
        m_context.dialogs.message(
            QStringLiteral("温度“%1”不对：请写成数字，如 4.5。").arg(m_readingCelsius->text()),
            platform::Dialogs::Icon::Warning);
        return;
    }
    r.celsius = *celsius;
    if (cold::outOfRange(r.celsius)) {
        const std::optional<QString> action = m_context.dialogs.input(
            QStringLiteral("温度 %1 ℃ 超出 2–8 ℃。采取了什么措施？").arg(r.celsius, 0, 'f', 1),
            windowTitle());
        if (!action || action->trimmed().isEmpty()) {
            m_context.dialogs.message(QStringLiteral("超温的读数须写明采取的措施，温度没有记录。"),
                                      platform::Dialogs::Icon::Warning);
            return;
        }
        r.action = *action;
    }
    if (const QString problem = cold::readingProblem(r, m_context.clock.now()); !problem.isEmpty()) {
        m_context.dialogs.message(problem, platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        cold::recordReading(*m_records, r, m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    m_readingCelsius->clear();
    reload();
    if (cold::outOfRange(r.celsius))
        m_context.dialogs.message(
            QStringLiteral("已记录。这台冰箱里的疫苗待处置：请在“待处置的超温”中选择保留或报损。"),
            platform::Dialogs::Icon::Warning);
}

void FrmStock::decide_Click(const QString& decision)
{
    if (!mayWrite())
        return;
    const int row = m_undecidedList->currentRow();
    if (row < 0 || row >= m_undecided.size()) {
        m_context.dialogs.message(QStringLiteral("请先选择一次待处置的超温。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (decision == cold::kDamaged &&
        !m_context.dialogs.ask(QStringLiteral("这台冰箱里的全部疫苗将记为冷链损坏并移出库存。确定吗？"),
                               platform::Dialogs::Icon::Question, {}, platform::Dialogs::Answer::No))
        return;
    try {
        cold::decide(*m_records, m_undecided.at(row), decision, {}, m_context.session, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    reload();
}

void FrmStock::printFridgeLog_Click()
{
    if (!m_records)
        return;
    const QDate month(m_logMonth->date().year(), m_logMonth->date().month(), 1);
    QList<cold::Reading> readings;
    try {
        readings = cold::readings(*m_records, month, month.addMonths(1).addDays(-1));
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
        return;
    }
    const QList<cold::Fridge> fridges = m_fridges;
    preview([fridges, readings, month](print::PrintSurface& s) {
        stockpages::drawFridgeLog(s, fridges, readings, month);
    });
}

void FrmStock::preview(const std::function<void(print::PrintSurface&)>& draw)
{
    print::PrintSurface surface(m_context.preview, this);
    connect(&surface, &print::PrintSurface::RenderPages, this, [&surface, &draw](int reason) {
        // A page setup changed in the preview stays: only the first rendering sets it.
        if (reason == 0)
            stockpages::begin(surface);
        else
            surface.StartDocument();
        draw(surface);
    });
    surface.ShowPreview();
}
