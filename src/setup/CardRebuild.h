#pragma once
// Replaces the card file with an empty one whose card table follows the schedule. The old file is
// first copied through SQLite into a dated ".old" copy, written under a temporary name and given
// its ".old" name only once it is complete and checked; the new file is built under a temporary
// name, checked on its own (no journal beside it) and only then moved over the card file, so at
// every moment the clinic has either its complete old card file or the complete new one, and every
// ".old" file is a complete copy. The whole rebuild runs under the exclusive card lock and only
// when no other program has the card file open, lock file or not: nothing is touched otherwise.
// On a server the old card table is kept as 儿童建卡数据库_old_YYYYMMDDHHMM beside the new one.
// The card file's audit trail is carried into the new file (on a server it stays in its schema),
// and the rebuild itself is its last row there: who rebuilt, when, the old cards' copy and the new
// schedule, written with the new file (on a server, in the rebuild's transaction). With a
// carry-over the cards of the checked copy go into the new file before it is checked, and the
// check then also counts the cards and sums every carried given date against the copy's.

#include "clinic/CarryOver.h"
#include "store/AppFolder.h"
#include "store/Audit.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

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

    /// The steps, in order, as the progress shows them.
    enum class Step { Copying, CheckingCopy, Building, Carrying, CheckingNew, Replacing };
    using Progress = std::function<void(Step)>;

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;      // what to tell the user
        QString copyPath;     // the ".old" copy, empty when there was no card file to keep
        qint64 carried{};     // cards carried into the new file
        QString notCarried{}; // what stayed behind in the copy, as the user is told; empty when nothing
    };

    /// What the cards are carried over with: the new schedule with who each dose is for, the
    /// doses renamed since the last rebuild (old name → new name) and the clinic's days.
    struct Carry
    {
        QList<schedule::ScheduleRow> rows;
        QHash<QString, QString> renamedTo;
        schedule::ClinicDays days;
    };

    explicit CardRebuild(store::AppFolder folder, Progress progress = {});

    /// The login name the rebuild is logged for.
    void setWho(const QString& login) { m_stamp.who = login; }

    /// The copy's name for a moment: short date, hour and minute, as "04-3-5 13 5.old".
    static QString copyName(const QDateTime& at);
    static QString busyMessage();
    static QString doneMessage();
    static QString carriedMessage();
    /// Writes the given dates that found no place into the dose register; says where they are kept.
    QString keepDropped(const QString& copy) const;
    /// The question before a rebuild whether the cards go into the new file.
    static QString carryQuestion();

    /// Carries the cards into the new file; without it the new file is empty.
    void setCarry(Carry carry) { m_carry = std::move(carry); }
    static QString stepText(Step step);
    /// The suffix of a copy while it is written; such a file is no copy and goes at the next rebuild.
    static QString partialSuffix() { return QStringLiteral(".partial"); }

    /// Rebuilds the card file for these vaccine names (the schedule in stored order). An existing
    /// copy is never overwritten: a second rebuild within the same minute gets "(2)" in its name.
    Result run(const QStringList& vaccineNames, const QDateTime& now);

private:
    /// On a server the old table is renamed and the new one made in one transaction.
    Result runOnServer(const QStringList& vaccineNames, const QDateTime& now);
    QString makeCopy(const QString& card, const QDateTime& now);
    /// Makes the new card file, with the audit trail of the copy of the old one, and puts it in place.
    void replace(const QString& card, const QStringList& vaccineNames, const QString& copy);
    /// Carries the cards of the copy into the new file, in one transaction, and makes its date indexes.
    void carryCards(const QString& copy, const QString& temp, const QStringList& vaccineNames);
    /// Throws when the new file lacks a card or a carried given date, or holds one more.
    void checkCarried(const QString& temp) const;

    /// The cards and given dates of a new card table, read back, to compare with what was carried.
    struct CarriedSum
    {
        qint64 cards = 0;
        qint64 given = 0;
        quint64 sum = 0;
        /// A card read back: the whole card, or its 金卡号 followed by its given dates.
        void add(const QVariantList& card, int vaccines, bool wholeCard);
        /// Throws store::Error naming where (a file, or the server's table when empty) on a difference.
        void compare(const schedule::CarryOver& carried, qint64 oldCards, const QString& where) const;
    };
    void removeLeftovers(const QString& card);
    void step(Step s) const;

    store::AppFolder m_folder;
    Progress m_progress;
    store::AuditStamp m_stamp{QStringLiteral("（设置程序）"), {}};
    std::optional<Carry> m_carry;
    std::optional<schedule::CarryOver> m_carried;
};

} // namespace setup
