#pragma once
// Replaces the card file with an empty one whose card table follows the schedule. The old file is
// first copied through SQLite into a dated ".old" copy that is checked before anything else
// happens; the new file is built under a temporary name and only then moved over the card file,
// so at every moment the clinic has either its old card file or the new one, and the old cards
// are in a copy. The whole rebuild runs under the exclusive card lock: while the main program
// holds it, nothing is touched.

#include "store/AppFolder.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace setup {

class CardRebuild
{
public:
    enum class Outcome {
        Rebuilt, // the new card file is in place
        Busy,    // the main program has the card table open
        Refused, // the schedule cannot make a card table
        Failed,  // a file could not be copied, made or replaced; the old card file is as it was
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;  // what to tell the user
        QString copyPath; // the ".old" copy, empty when there was no card file to keep
    };

    explicit CardRebuild(store::AppFolder folder);

    /// The copy's name for a moment: short date, hour and minute, as "04-3-5 13 5.old".
    static QString copyName(const QDateTime& at);
    static QString busyMessage();
    static QString doneMessage();

    /// Rebuilds the card file for these vaccine names (the schedule in stored order). An existing
    /// copy is never overwritten: a second rebuild within the same minute gets "(2)" in its name.
    Result run(const QStringList& vaccineNames, const QDateTime& now);

private:
    QString makeCopy(const QString& card, const QDateTime& now);
    void replace(const QString& card, const QStringList& vaccineNames);

    store::AppFolder m_folder;
};

} // namespace setup
