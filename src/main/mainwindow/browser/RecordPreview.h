#pragma once
// The readable summary of one card that the database page writes into the main page's preview
// box: the header, the nine fixed fields as "name：value" lines, every vaccine's due date in due
// order (vaccines due on the same day in schedule order) with "——date已种" where it was given,
// and the footer.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace browser {

/// A card value as the preview writes it: digits, a date in the short form, empty for nothing.
QString valueText(const QVariant& value);

/// columns and values are those of one card, in column order. `details` adds, after a given
/// dose, what the dose register says of it (product, lot, site), by the dose's name.
QString recordPreview(const QStringList& columns, const QVariantList& values, const QString& header,
                      const QString& footer, const QHash<QString, QString>& details = {});

/// The database page's count line: "共有" + the count with a leading blank + "个记录。".
QString countText(qint64 records);

/// The field list's captions: each column's name, a given-date column followed by its vaccine
/// ("接种(7) 百白破1"), so the clerk finds a dose's given date by the dose.
QStringList fieldCaptions(const QStringList& columns);

} // namespace browser
