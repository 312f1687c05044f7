#pragma once
// The electronic trace code on a vaccine pack, as a scanner types it. Two forms are in use: the
// 20-digit code (its first 7 digits name the product, the rest the single pack) and the GS1
// element strings of a DataMatrix: GTIN (01), expiry (17), lot (10) and serial (21), sent with
// the group separator (ASCII 29) after a variable field, or typed with the AIs in brackets.
// A code that reads is stored in one canonical text, so the same pack scanned twice matches.

#include <QDate>
#include <QString>

#include <optional>

namespace clinic {

struct TraceCode
{
    enum class Form { Digits20, Gs1 };
    Form form = Form::Digits20;
    QString canonical; ///< the 20 digits, or "(01)…(17)…(10)…(21)…" in that order, as stored
    QString productId; ///< the 7 leading digits of a 20-digit code
    QString gtin;      ///< the 14 digits of (01)
    QDate expiry;      ///< (17); invalid when the code carries none
    QString lot;       ///< (10)
    QString serial;    ///< (21)
};

struct TraceCodeReading
{
    std::optional<TraceCode> code;
    QString problem; ///< why the text is no trace code, in Chinese; empty when it reads
};

/// Reads what the scan box got (spaces and line ends around it are dropped; a scanner's
/// symbology prefix "]d2", "]C1" or "]Q3" too; "␝" (U+241D) stands for the group separator).
TraceCodeReading readTraceCode(const QString& scanned);

/// The GS1 check digit: true when the last digit of these digits (a GTIN-8/12/13/14) is right.
bool gs1CheckDigitHolds(const QString& digits);

/// A GS1 date YYMMDD (20YY); DD 00 means the month's last day. Invalid for no such date.
QDate gs1Date(const QString& yymmdd);

} // namespace clinic
