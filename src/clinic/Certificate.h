#pragma once
// What the vaccination certificate (预防接种证) holds for a card: the child's data and every dose
// given, in the order given. The product, lot, maker and clinic of a dose come from a provider the
// dose register fills; without one a dose prints its name and date only. Which doses the booklet
// already holds is remembered, so a visit adds only the new lines (重印 prints them all).

#include "clinic/DueDates.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace certificate {

/// What the dose register knows of one given dose.
struct DoseDetails
{
    QString product;
    QString lot;
    QString maker;
    QString clinic;
};

/// The details of the dose of a card (金卡号, dose name, given date); nothing when none are known.
using DetailsProvider = std::function<std::optional<DoseDetails>(const QString& goldCard, const QString& dose,
                                                                 const QDate& given)>;

/// No register: every dose prints without details.
DetailsProvider noDetails();

struct PrintedDose
{
    QString name;
    QDate given;
    std::optional<DoseDetails> details;
};

struct Certificate
{
    QString goldCard;
    QString child;
    QString sex;
    QDate birth;
    QString father;
    QString mother;
    QString address;
    QString phone;
    QList<PrintedDose> doses; ///< every dose given, earliest first, ties in schedule order
};

/// The key under which a printed dose is remembered: its name and given date, so a corrected
/// date prints again.
QString printedKey(const QString& dose, const QDate& given);

/// The certificate of a card from its fields and given dates (one per schedule row).
Certificate certificateOf(const QList<schedule::ScheduleRow>& rows, const QString& goldCard,
                          const QString& child, const QString& sex, const QDate& birth, const QString& father,
                          const QString& mother, const QString& address, const QString& phone,
                          const QList<QDate>& given, const DetailsProvider& details);

/// The doses to print: all of them on a reprint, else those not among the printed keys.
QList<PrintedDose> dosesToPrint(const Certificate& certificate, const QSet<QString>& printed, bool reprint);

} // namespace certificate
