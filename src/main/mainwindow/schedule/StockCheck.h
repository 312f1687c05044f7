#pragma once
// The stock's say before scanned doses are written: a dose from a lot the clinic never received,
// or one that takes a lot below zero, is asked about first. The doses then come off the stock by
// their register rows alone, in the transaction that writes them.

#include "clinic/DoseRegister.h"
#include "platform/Dialogs.h"
#include "store/Database.h"

/// Asks each of the stock's questions about these rows; the refusal to tell when the clerk
/// answers No to one, empty to go on. A register without the stock's tables (a server not yet
/// given them) asks nothing. Throws store::Error when the stock cannot be read.
QString stockRefusal(platform::Dialogs& dialogs, store::Database& records,
                     const QList<clinic::DoseRecord>& rows);
