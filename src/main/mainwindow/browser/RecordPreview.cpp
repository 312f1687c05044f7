#include "RecordPreview.h"

#include "platform/Formats.h"
#include "store/Schema.h"

#include <QDate>

#include <algorithm>

namespace browser {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

struct Vaccine
{
    QString name;
    QDate due;
    QString given;
};

} // namespace

QString valueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return platform::Formats::shortDate(value.toDate());
    return value.toString();
}

QString recordPreview(const QStringList& columns, const QVariantList& values, const QString& header,
                      const QString& footer, const QHash<QString, QString>& details)
{
    QString text;
    for (int i = 0; i < 9 && i < columns.size(); ++i)
        text += columns.at(i) + QStringLiteral("：") + valueText(values.value(i)) + kCrLf;

    QList<Vaccine> vaccines;
    const int n = store::vaccineCount(int(columns.size()));
    for (int k = 1; k <= n; ++k) {
        const int due = store::dueColumn(k);
        vaccines.append(
            Vaccine{columns.at(due), values.value(due).toDate(), valueText(values.value(due + 1))});
    }
    // A vaccine without a due date (a card added by hand) goes last rather than first.
    std::ranges::stable_sort(vaccines, [](const Vaccine& a, const Vaccine& b) {
        if (!a.due.isValid() || !b.due.isValid())
            return a.due.isValid() && !b.due.isValid();
        return a.due < b.due;
    });
    for (const Vaccine& v : vaccines) {
        text += kCrLf + platform::Formats::longDate(v.due) + QStringLiteral("：") + v.name;
        if (!v.given.isEmpty()) {
            text += QStringLiteral("——") + v.given + QStringLiteral("已种");
            if (const QString detail = details.value(v.name); !detail.isEmpty())
                text += QStringLiteral("（") + detail + QStringLiteral("）");
        }
    }
    return header + kCrLf + text + kCrLf + kCrLf + footer;
}

QString countText(qint64 records)
{
    return QStringLiteral("共有") + platform::Formats::blankNumber(records) + QStringLiteral("个记录。");
}

QStringList fieldCaptions(const QStringList& columns)
{
    QStringList captions = columns;
    for (int k = 1; k <= store::vaccineCount(int(columns.size())); ++k) {
        const int given = store::givenColumn(k);
        captions[given] = columns.at(given) + QLatin1Char(' ') + columns.at(given - 1);
    }
    return captions;
}

} // namespace browser
