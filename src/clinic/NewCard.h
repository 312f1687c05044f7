#pragma once
// A card typed into the grid's new row, turned into values to store.

#include "store/Database.h"

namespace platform {
class Formats;
}

namespace browser {

/// The values of a card typed into the grid's new row: numbers and texts as the columns take
/// them, dates through the system's date parser, empty fields left empty. A card needs its 金卡号
/// and 编号. Throws store::Error with a message that names the field.
store::Values newCardValues(const QList<store::Column>& columns, const QStringList& texts,
                            const platform::Formats& formats);

} // namespace browser
