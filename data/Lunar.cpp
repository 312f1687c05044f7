#include "Lunar.h"

namespace data {

// The table is computed from the ephemeris; until that lands the shipped table is empty.
QList<LunarDay> lunarTable()
{
    return {};
}

} // namespace data
