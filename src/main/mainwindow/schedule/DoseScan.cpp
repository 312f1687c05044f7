#include "DoseScan.h"

#include "StockCheck.h"

#include "platform/Failure.h"

#include "clinic/TraceCode.h"
#include "store/Database.h"
#include "store/Error.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

using ui::look::twips;

namespace {

bool hasChinese(const QString& text)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}

} // namespace

DoseScan::DoseScan(AppContext context, QWidget* page, QComboBox* doses)
    : QObject(page), m_context(std::move(context)), m_doses(doses)
{
    scanBox = new QLineEdit(page);
    scanBox->setObjectName(QStringLiteral("scanBox"));
    scanBox->setPlaceholderText(QStringLiteral("扫码"));
    scanBox->setToolTip(
        QStringLiteral("先选疫苗名称，再扫疫苗包装上的追溯码；外单位接种的，在这里输入接种单位"));
    scanBox->setMaxLength(200);
    scanBox->setGeometry(twips(6480, 900, 1215, 345));
    ui::look::styleInput(scanBox);
    siteBox = new QComboBox(page);
    siteBox->setObjectName(QStringLiteral("siteBox"));
    siteBox->setEditable(true);
    siteBox->addItems({QStringLiteral("左上臂三角肌"), QStringLiteral("右上臂三角肌"),
                       QStringLiteral("左大腿前外侧"), QStringLiteral("右大腿前外侧"),
                       QStringLiteral("口服")});
    siteBox->setCurrentIndex(-1);
    siteBox->setToolTip(QStringLiteral("接种部位"));
    // Under the list of doses, as wide as the dose's name above it, so a site is read whole.
    ui::caption(page, QStringLiteral("LabSite"), QStringLiteral("接种部位：")).at(3960, 2790);
    siteBox->setGeometry(twips(4920, 2715, 2775, 345));
    ui::look::styleInput(siteBox);
    scanBox->installEventFilter(this);
    connect(scanBox, &QLineEdit::returnPressed, this, &DoseScan::scanBox_Enter);
}

bool DoseScan::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scanBox && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool separator =
            key->text() == QString(QChar(0x1d)) ||
            (key->key() == Qt::Key_BracketRight && (key->modifiers() & Qt::ControlModifier));
        if (separator) {
            scanBox->insert(QString(QChar(0x241d)));
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

DoseScan::~DoseScan() = default;

store::Database& DoseScan::records()
{
    if (!m_records)
        m_records = std::make_unique<store::Database>(m_context.folder, store::DbFile::Records);
    return *m_records;
}

bool DoseScan::registerReady()
{
    try {
        return records().hasTable(store::table::kDoseRegister);
    } catch (const store::Error&) {
        return false;
    }
}

void DoseScan::clear()
{
    m_pending.clear();
    scanBox->clear();
}

void DoseScan::scanBox_Enter()
{
    const QString text = scanBox->text();
    scanBox->clear();
    if (text.trimmed().isEmpty() || !allowed(m_context, clinic::Action::RecordDoses))
        return;
    const int k = m_doses->currentIndex();
    if (k < 0) {
        m_context.dialogs.message(QStringLiteral("请先在“疫苗名称”中选择接种的疫苗，再扫码。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    const QString dose = m_doses->itemText(k);
    const QDate today = m_context.clock.today();
    try {
        clinic::DoseRecord d;
        if (hasChinese(text)) {
            d.source = clinic::kElsewhere;
            d.place = text.trimmed();
            d.site = siteBox->currentText();
        } else {
            const clinic::TraceCodeReading reading = clinic::readTraceCode(text);
            if (!reading.code) {
                m_context.dialogs.message(reading.problem, platform::Dialogs::Icon::Warning);
                return;
            }
            std::optional<clinic::Product> product =
                clinic::productOfCode(clinic::currentProducts(records()), *reading.code);
            if (!product)
                product = askProduct(*reading.code);
            if (!product)
                return;
            d = clinic::scannedDose(*reading.code, *product);
            if (d.lot.isEmpty()) {
                const std::optional<QString> lot = m_context.dialogs.input(
                    QStringLiteral("这个追溯码中没有批号，请输入包装上的批号："), QStringLiteral("批号"));
                if (!lot || lot->trimmed().isEmpty())
                    return;
                d.lot = lot->trimmed();
            }
            if (!d.expiry.isValid()) {
                const std::optional<QString> expiry = m_context.dialogs.input(
                    QStringLiteral("请输入包装上的有效期（如 2027-10-31）："), QStringLiteral("有效期"));
                if (!expiry)
                    return;
                const std::optional<QDate> date = m_context.formats.parseDate(expiry->trimmed());
                if (!date) {
                    m_context.dialogs.message(QStringLiteral("“%1”不是日期，这支疫苗没有记下。").arg(*expiry),
                                              platform::Dialogs::Icon::Warning);
                    return;
                }
                d.expiry = *date;
            }
            if (!siteBox->currentText().isEmpty())
                d.site = siteBox->currentText();
            else
                siteBox->setEditText(d.site);
            const auto sameCode = [&d](const clinic::DoseRecord& other) { return other.code == d.code; };
            for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
                if (it.key() != dose && sameCode(it.value())) {
                    m_context.dialogs.message(
                        QStringLiteral("这个追溯码刚才已经扫给了“%1”。一个包装只能用于一剂。").arg(it.key()),
                        platform::Dialogs::Icon::Warning);
                    return;
                }
            }
            d.dose = dose;
            d.givenDate = today;
            if (const QString why = clinic::doseRefusal(records(), d, &*product); !why.isEmpty()) {
                m_context.dialogs.message(why, platform::Dialogs::Icon::Warning);
                return;
            }
        }
        d.dose = dose;
        m_pending.insert(dose, d);
        // A dose given elsewhere keeps the date typed for it; a pack scanned here is given today.
        if (d.source == clinic::kScanned)
            emit scanned(k, today);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
    }
}

std::optional<clinic::Product> DoseScan::askProduct(const clinic::TraceCode& code)
{
    const QList<clinic::Product> products = clinic::currentProducts(records());
    if (products.isEmpty()) {
        m_context.dialogs.message(
            QStringLiteral("还没有登记任何疫苗产品。请先在初始设定的“疫苗产品”页中登记产品，再扫码。"),
            platform::Dialogs::Icon::Warning);
        return std::nullopt;
    }
    QStringList lines;
    for (int i = 0; i < products.size(); ++i)
        lines << QStringLiteral("%1. %2 %3").arg(i + 1).arg(products.at(i).name, products.at(i).packSize);
    const QString what = code.form == clinic::TraceCode::Form::Digits20
                             ? QStringLiteral("产品标识 %1").arg(code.productId)
                             : QStringLiteral("GTIN %1").arg(code.gtin);
    const std::optional<QString> answer =
        m_context.dialogs.input(QStringLiteral("这个追溯码（%1）还不认识。它是哪个产品？请输入序号：\n%2")
                                    .arg(what, lines.join(u'\n')),
                                QStringLiteral("疫苗产品"));
    if (!answer)
        return std::nullopt;
    bool ok = false;
    const int n = answer->trimmed().toInt(&ok);
    if (!ok || n < 1 || n > products.size()) {
        m_context.dialogs.message(QStringLiteral("没有序号为“%1”的产品，这支疫苗没有记下。").arg(*answer),
                                  platform::Dialogs::Icon::Warning);
        return std::nullopt;
    }
    clinic::Product product = products.at(n - 1);
    const QString& kept = code.form == clinic::TraceCode::Form::Digits20 ? product.codePrefix : product.gtin;
    if (!kept.isEmpty()) {
        m_context.dialogs.message(
            QStringLiteral("产品“%1”已经有别的%2，这个追溯码不是它的。请在初始设定中核对产品。")
                .arg(product.name, code.form == clinic::TraceCode::Form::Digits20 ? QStringLiteral("产品标识")
                                                                                  : QStringLiteral("GTIN")),
            platform::Dialogs::Icon::Warning);
        return std::nullopt;
    }
    // Asked once: the product keeps the identifier, so the next pack of it is known.
    if (code.form == clinic::TraceCode::Form::Digits20)
        product.codePrefix = code.productId;
    else
        product.gtin = code.gtin;
    clinic::saveProduct(records(), product, m_context.session.login, m_context.clock.now());
    return product;
}

QList<clinic::DoseRecord> DoseScan::rowsFor(const QList<QPair<QString, QDate>>& doses, qlonglong goldCard,
                                            const QString& child, const QDate& birthDate) const
{
    QList<clinic::DoseRecord> rows;
    const QDateTime now = m_context.clock.now();
    for (const auto& [dose, given] : doses) {
        clinic::DoseRecord d = m_pending.value(dose);
        if (d.source.isEmpty()) {
            d.source = clinic::kNotScanned;
            d.site = siteBox->currentText();
        }
        d.goldCard = goldCard;
        d.child = child;
        d.birthDate = birthDate;
        d.dose = dose;
        d.givenDate = given;
        d.givenAt = given == now.date() ? now : QDateTime();
        d.vaccinator = d.source == clinic::kElsewhere ? QString() : m_context.session.login;
        d.by = m_context.session.login;
        d.at = now;
        rows.append(d);
    }
    return rows;
}

QString DoseScan::refusal(const QList<clinic::DoseRecord>& rows)
{
    const QList<clinic::Product> products = clinic::currentProducts(records());
    for (const clinic::DoseRecord& d : rows) {
        const clinic::Product* product = nullptr;
        for (const clinic::Product& p : products) {
            if (p.id == d.product && d.product > 0)
                product = &p;
        }
        if (const QString why = clinic::doseRefusal(records(), d, product); !why.isEmpty())
            return why;
    }
    return stockRefusal(m_context.dialogs, records(), rows);
}
