/*
 * Edits the vaccine products, and the screening questions and consent text that go with them, in
 * the records database. m_editing ties the window together: it holds the id of the product in the
 * boxes, or 0 for a new one, and for the screening texts 0 means all products. Selecting a row
 * copies a product from m_products into the boxes, typed() gathers them again, and save() writes
 * the product and reloads the list. Screening texts are stored by their own button, apart from the
 * product. Both ways of saving first ask the session for the same right.
 */
#include "FrmProducts.h"

#include "platform/Failure.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "store/Database.h"
#include "store/Error.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

FrmProducts::FrmProducts(store::AppFolder folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                         clinic::Session session, const QStringList& doseNames, QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(std::move(folder)), m_dialogs(dialogs), m_clock(clock),
      m_session(std::move(session))
{
    setObjectName(QStringLiteral("FrmProducts"));
    setWindowTitle(QStringLiteral("疫苗产品"));
    setFont(ui::look::song(10.5));
    resize(820, 720);

    auto* layout = new QVBoxLayout(this);
    productGrid = new QTableWidget(0, 7, this);
    productGrid->setObjectName(QStringLiteral("productGrid"));
    productGrid->setHorizontalHeaderLabels(
        {QStringLiteral("产品名称"), QStringLiteral("规格"), QStringLiteral("生产企业"),
         QStringLiteral("剂次"), QStringLiteral("产品标识"), QStringLiteral("GTIN"), QStringLiteral("类别")});
    productGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    productGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    productGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    productGrid->verticalHeader()->hide();
    productGrid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(productGrid, 2);

    auto* editors = new QHBoxLayout;
    auto* form = new QFormLayout;
    // The length is an upper limit for typed text and for setText() alike. It does not ask for
    // that many characters: "123" is accepted in the seven character box.
    const auto line = [this](const QString& name, int length) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setMaxLength(length);
        return box;
    };
    nameBox = line(QStringLiteral("nameBox"), 60);
    packBox = line(QStringLiteral("packBox"), 60);
    makerBox = line(QStringLiteral("makerBox"), 60);
    holderBox = line(QStringLiteral("holderBox"), 60);
    prefixBox = line(QStringLiteral("prefixBox"), 7);
    gtinBox = line(QStringLiteral("gtinBox"), 14);
    routeBox = new QComboBox(this);
    routeBox->setObjectName(QStringLiteral("routeBox"));
    routeBox->addItems(clinic::routes());
    siteBox = new QComboBox(this);
    siteBox->setObjectName(QStringLiteral("siteBox"));
    // The site may be typed freely and the entries are only suggestions, whereas route and kind
    // can only be chosen from their lists.
    siteBox->setEditable(true);
    siteBox->addItems({QStringLiteral("左上臂三角肌"), QStringLiteral("右上臂三角肌"),
                       QStringLiteral("左大腿前外侧"), QStringLiteral("右大腿前外侧"),
                       QStringLiteral("口服")});
    siteBox->lineEdit()->setMaxLength(20);
    kindBox = new QComboBox(this);
    kindBox->setObjectName(QStringLiteral("kindBox"));
    kindBox->addItems(clinic::productKinds());
    form->addRow(QStringLiteral("产品名称："), nameBox);
    form->addRow(QStringLiteral("规格："), packBox);
    form->addRow(QStringLiteral("生产企业："), makerBox);
    form->addRow(QStringLiteral("上市许可持有人："), holderBox);
    form->addRow(QStringLiteral("产品标识（追溯码前7位）："), prefixBox);
    form->addRow(QStringLiteral("GTIN："), gtinBox);
    form->addRow(QStringLiteral("接种途径："), routeBox);
    form->addRow(QStringLiteral("默认部位："), siteBox);
    form->addRow(QStringLiteral("类别："), kindBox);
    editors->addLayout(form, 3);
    doseList = new QListWidget(this);
    doseList->setObjectName(QStringLiteral("doseList"));
    // An item shows its check box only once it has a check state, so each one is set to unchecked
    // here and not left without a state.
    for (const QString& dose : doseNames) {
        auto* item = new QListWidgetItem(dose, doseList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    editors->addWidget(doseList, 1);
    layout->addLayout(editors, 3);

    auto* screening = new QHBoxLayout;
    screeningLabel = new QLabel(this);
    screeningLabel->setObjectName(QStringLiteral("screeningLabel"));
    questionsBox = new QPlainTextEdit(this);
    questionsBox->setObjectName(QStringLiteral("questionsBox"));
    questionsBox->setToolTip(QStringLiteral("接种前筛查问题，每行一个"));
    consentBox = new QPlainTextEdit(this);
    consentBox->setObjectName(QStringLiteral("consentBox"));
    consentBox->setToolTip(QStringLiteral("知情告知书的内容；%1 处印产品名称"));
    auto* questionsColumn = new QVBoxLayout;
    questionsColumn->addWidget(screeningLabel);
    questionsColumn->addWidget(questionsBox);
    auto* consentColumn = new QVBoxLayout;
    consentColumn->addWidget(new QLabel(QStringLiteral("知情告知书："), this));
    consentColumn->addWidget(consentBox);
    screening->addLayout(questionsColumn, 1);
    screening->addLayout(consentColumn, 1);
    layout->addLayout(screening, 2);

    auto* buttons = new QHBoxLayout;
    const auto button = [this, buttons](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    buttons->addStretch();
    newProduct = button(QStringLiteral("newProduct"), QStringLiteral("新产品"));
    saveProduct = button(QStringLiteral("saveProduct"), QStringLiteral("保存"));
    retireProduct = button(QStringLiteral("retireProduct"), QStringLiteral("停用"));
    saveScreening = button(QStringLiteral("saveScreening"), QStringLiteral("保存筛查与告知"));
    closeButton = button(QStringLiteral("closeButton"), QStringLiteral("关闭"));
    layout->addLayout(buttons);

    connect(newProduct, &QPushButton::clicked, this, &FrmProducts::newProduct_Click);
    connect(saveProduct, &QPushButton::clicked, this, &FrmProducts::saveProduct_Click);
    connect(retireProduct, &QPushButton::clicked, this, &FrmProducts::retireProduct_Click);
    connect(saveScreening, &QPushButton::clicked, this, &FrmProducts::saveScreening_Click);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // An emptied selection must be ignored. newProduct_Click() clears the selection after setting
    // m_editing to 0, and the current row may still point at the old product, which would
    // otherwise be loaded straight back into the boxes.
    connect(productGrid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!productGrid->selectedItems().isEmpty())
            showProduct(productGrid->currentRow());
    });
    // A database that cannot be opened does not stop the window. m_records stays null, the failure
    // is told once here, and the other methods test the pointer before they use it.
    try {
        m_records = std::make_unique<store::Database>(m_folder, store::DbFile::Records);
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, platform::Failure::window(m_folder), windowTitle());
    }
    // Both calls need the widgets and the database from above. The window starts with an empty
    // form for a new product, with the screening texts for all products.
    reload();
    newProduct_Click();
}

// Defined here, where store::Database is a complete type, because the unique_ptr that owns it has
// to be able to delete it.
FrmProducts::~FrmProducts() = default;

void FrmProducts::reload()
{
    // Cleared before reading, so that a failed read leaves an empty table and not products from an
    // earlier load. m_editing is left alone: the form keeps its product across a reload.
    m_products.clear();
    if (m_records) {
        try {
            m_products = clinic::currentProducts(*m_records);
        } catch (const store::Error& e) {
            platform::tellFailure(m_dialogs, e, platform::Failure::work(), windowTitle());
        }
    }
    productGrid->clearContents();
    productGrid->setRowCount(int(m_products.size()));
    // Row and index in m_products are the same number, which showProduct() relies on. Sorting the
    // table by itself would break that.
    for (int row = 0; row < m_products.size(); ++row) {
        const clinic::Product& p = m_products.at(row);
        const QStringList cells{p.name,       p.packSize, p.maker, p.doses.join(QStringLiteral("、")),
                                p.codePrefix, p.gtin,     p.kind};
        for (int column = 0; column < cells.size(); ++column)
            productGrid->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    productGrid->resizeColumnsToContents();
}

// Fills the boxes from the product in this row and makes it the one being edited. What was typed
// before and not saved is replaced without a question. A row outside the list, such as the -1 of a
// table without a current row, changes nothing.
void FrmProducts::showProduct(int row)
{
    if (row < 0 || row >= m_products.size())
        return;
    const clinic::Product& p = m_products.at(row);
    // Must be set before showScreening(), which reads it to decide whose texts to load.
    m_editing = p.id;
    nameBox->setText(p.name);
    packBox->setText(p.packSize);
    makerBox->setText(p.maker);
    holderBox->setText(p.holder);
    prefixBox->setText(p.codePrefix);
    gtinBox->setText(p.gtin);
    routeBox->setCurrentText(p.route);
    siteBox->setEditText(p.site);
    kindBox->setCurrentText(p.kind);
    // Doses are matched by their exact name. A product for doses A and C ticks those two and
    // unticks the others, so no tick is left over from the product shown before.
    for (int i = 0; i < doseList->count(); ++i)
        doseList->item(i)->setCheckState(p.doses.contains(doseList->item(i)->text()) ? Qt::Checked
                                                                                     : Qt::Unchecked);
    retireProduct->setEnabled(true);
    showScreening();
}

void FrmProducts::newProduct_Click()
{
    // 0 says that no stored product is being edited. It has to be set before the selection is
    // cleared and before showScreening() runs.
    m_editing = 0;
    for (QLineEdit* box : {nameBox, packBox, makerBox, holderBox, prefixBox, gtinBox})
        box->clear();
    routeBox->setCurrentIndex(0);
    siteBox->setEditText(QString());
    kindBox->setCurrentIndex(0);
    for (int i = 0; i < doseList->count(); ++i)
        doseList->item(i)->setCheckState(Qt::Unchecked);
    productGrid->clearSelection();
    // A product that is not stored yet cannot be retired. showProduct() enables the button again.
    retireProduct->setEnabled(false);
    showScreening();
}

// Loads the questions and consent text for m_editing and names their scope in the label. It
// overwrites both boxes, so unsaved text in them is lost whenever another product is shown or a
// new one is started.
void FrmProducts::showScreening()
{
    QString name;
    for (const clinic::Product& p : std::as_const(m_products)) {
        if (p.id == m_editing)
            name = p.name;
    }
    screeningLabel->setText(m_editing == 0 ? QStringLiteral("筛查问题（全部产品，每行一个）：")
                                           : QStringLiteral("筛查问题（产品“%1”，每行一个）：").arg(name));
    // The default texts are what the user sees when there is no database or when the read below
    // throws.
    clinic::ScreeningSetup setup{m_editing, clinic::defaultScreeningQuestions(),
                                 clinic::defaultConsentText()};
    if (m_records) {
        try {
            setup = clinic::screeningSetupFor(*m_records, m_editing);
        } catch (const store::Error& e) {
            platform::tellFailure(m_dialogs, e, platform::Failure::work(), windowTitle());
        }
    }
    // One question per line; saveScreening_Click() splits at the same character.
    questionsBox->setPlainText(setup.questions.join(QLatin1Char('\n')));
    consentBox->setPlainText(setup.consentText);
}

// Stores the two texts for the product being edited, or for all products when m_editing is 0. A
// new product that has not been saved still has 0, so its texts would be stored for all products;
// save the product first to give it texts of its own.
void FrmProducts::saveScreening_Click()
{
    if (!m_session.may(clinic::Action::Schedule)) {
        m_dialogs.message(m_session.refusal(clinic::Action::Schedule), platform::Dialogs::Icon::Warning,
                          platform::Dialogs::Buttons::Ok, windowTitle());
        return;
    }
    if (!m_records)
        return;
    // Empty lines are passed on as empty questions: "A", a blank line and "B" give three entries,
    // the middle one empty.
    const clinic::ScreeningSetup setup{m_editing, questionsBox->toPlainText().split(QLatin1Char('\n')),
                                       consentBox->toPlainText()};
    try {
        clinic::saveScreeningSetup(*m_records, setup, m_session.login, m_clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, platform::Failure::step(), windowTitle());
        return;
    }
    // Reads the texts back, so the boxes show what was stored and not what was typed.
    showScreening();
    m_dialogs.message(QStringLiteral("筛查问题和知情告知书已经保存。"), platform::Dialogs::Icon::Information,
                      platform::Dialogs::Buttons::Ok, windowTitle());
}

// Builds a product from the boxes under the id being edited, with 0 for a new one. Spaces around
// typed text are removed, but nothing is checked for being empty or well formed.
clinic::Product FrmProducts::typed() const
{
    clinic::Product p;
    p.id = m_editing;
    p.name = nameBox->text().trimmed();
    p.packSize = packBox->text().trimmed();
    p.maker = makerBox->text().trimmed();
    p.holder = holderBox->text().trimmed();
    p.codePrefix = prefixBox->text().trimmed();
    p.gtin = gtinBox->text().trimmed();
    p.route = routeBox->currentText();
    p.site = siteBox->currentText().trimmed();
    p.kind = kindBox->currentText();
    // The doses are collected in the order of the list, whatever order they were ticked in.
    for (int i = 0; i < doseList->count(); ++i) {
        if (doseList->item(i)->checkState() == Qt::Checked)
            p.doses << doseList->item(i)->text();
    }
    return p;
}

// The common path for saving and retiring: checks the right, writes, reloads the table and then
// shows the message in done. It returns true only when the product was written, so that a caller
// can leave the form as it is after a refusal or failure.
bool FrmProducts::save(const clinic::Product& product, const QString& done)
{
    if (!m_session.may(clinic::Action::Schedule)) {
        m_dialogs.message(m_session.refusal(clinic::Action::Schedule), platform::Dialogs::Icon::Warning,
                          platform::Dialogs::Buttons::Ok, windowTitle());
        return false;
    }
    if (!m_records)
        return false;
    try {
        // The returned id becomes the one being edited. After a new product is saved with 0, a
        // second click on save therefore carries its id and does not start from 0 again.
        m_editing = clinic::saveProduct(*m_records, product, m_session.login, m_clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, platform::Failure::step(), windowTitle());
        return false;
    }
    reload();
    m_dialogs.message(done, platform::Dialogs::Icon::Information, platform::Dialogs::Buttons::Ok,
                      windowTitle());
    return true;
}

void FrmProducts::saveProduct_Click()
{
    // The result of save() is not needed: the form stays filled either way, for further changes or
    // another try.
    const clinic::Product p = typed();
    save(p, QStringLiteral("产品“%1”已经保存。").arg(p.name));
}

void FrmProducts::retireProduct_Click()
{
    if (m_editing == 0)
        return;
    // The product is taken from the loaded list and not from the boxes, so changes typed but not
    // saved are not stored along with the retirement.
    clinic::Product p;
    for (const clinic::Product& known : std::as_const(m_products)) {
        if (known.id == m_editing)
            p = known;
    }
    if (!m_dialogs.ask(QStringLiteral("停用产品“%1”吗？已登记的接种记录仍然保留它的名称。").arg(p.name),
                       platform::Dialogs::Icon::Question, windowTitle(), platform::Dialogs::Answer::No))
        return;
    // Only the local copy is marked. The list changes when save() has written it and loaded the
    // products again.
    p.retired = true;
    // The form is emptied only after success, since m_editing would otherwise still refer to the
    // retired product.
    if (save(p, QStringLiteral("产品“%1”已经停用。").arg(p.name)))
        newProduct_Click();
}
