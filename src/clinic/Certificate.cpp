/*
 * Builds the certificate of a card from its given dates and picks the lines still to be printed.
 * certificateOf() orders the doses and fills them through the details provider; dosesToPrint()
 * then leaves out those whose printedKey() is in the caller's set, which is only read here.
 */
#include "Certificate.h"

#include <algorithm>

namespace certificate {

DetailsProvider noDetails()
{
    return [](const QString&, const QString&, const QDate&) { return std::optional<DoseDetails>(); };
}

QString printedKey(const QString& dose, const QDate& given)
{
    return dose + QLatin1Char('\t') + given.toString(Qt::ISODate);
}

Certificate certificateOf(const QList<schedule::ScheduleRow>& rows, const QString& goldCard,
                          const QString& child, const QString& sex, const QDate& birth, const QString& father,
                          const QString& mother, const QString& address, const QString& phone,
                          const QList<QDate>& given, const DetailsProvider& details)
{
    Certificate c{goldCard, child, sex, birth, father, mother, address, phone, {}};
    // The rows in the order their doses were given, ties in schedule order; the doses themselves
    // are made in that order rather than sorted afterwards.
    QList<int> order;
    // value() yields an invalid date past the end, so a given list shorter than the schedule is
    // accepted; at() below meets only rows that passed here.
    for (int r = 0; r < rows.size(); ++r)
        if (given.value(r).isValid())
            order.append(r);
    std::stable_sort(order.begin(), order.end(),
                     [&given](int a, int b) { return given.at(a) < given.at(b); });
    for (int r : order) {
        const QString& name = rows.at(r).name;
        const QDate& date = given.at(r);
        // An empty provider is accepted too and leaves the dose without details, like noDetails().
        c.doses.append({name, date, details ? details(goldCard, name, date) : std::nullopt});
    }
    return c;
}

QList<PrintedDose> dosesToPrint(const Certificate& certificate, const QSet<QString>& printed, bool reprint)
{
    if (reprint)
        return certificate.doses;
    QList<PrintedDose> doses;
    for (const PrintedDose& d : certificate.doses)
        if (!printed.contains(printedKey(d.name, d.given)))
            doses.append(d);
    return doses;
}

} // namespace certificate
