#include "Clinic.h"

#include "store/Database.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

#include <random>

namespace bench {

namespace {

const QStringList kSurnames{u"王"_qs, u"李"_qs, u"张"_qs, u"刘"_qs, u"陈"_qs, u"杨"_qs, u"赵"_qs, u"黄"_qs,
                            u"周"_qs, u"吴"_qs, u"徐"_qs, u"孙"_qs, u"胡"_qs, u"朱"_qs, u"高"_qs, u"林"_qs};
const QStringList kGiven{u"伟"_qs, u"芳"_qs, u"强"_qs, u"敏"_qs, u"静"_qs, u"磊"_qs, u"洋"_qs, u"艳"_qs,
                         u"勇"_qs, u"军"_qs, u"杰"_qs, u"娟"_qs, u"涛"_qs, u"明"_qs, u"超"_qs, u"霞"_qs};
const QStringList kPlaces{u"城关镇"_qs, u"东关村"_qs, u"西街"_qs,   u"南河村"_qs,
                          u"北山村"_qs, u"新华街"_qs, u"柳树屯"_qs, u"红旗村"_qs};

} // namespace

void addCards(const QString& path, int cards, qlonglong firstNumber, unsigned seed)
{
    store::Database db(path);
    const QList<store::Column> columns = db.columns(store::kCardTable);
    QStringList names;
    QStringList marks;
    for (const store::Column& c : columns) {
        names.append(store::quoteIdent(c.name));
        marks.append(QStringLiteral("?"));
    }
    std::mt19937 random(seed);
    const auto pick = [&](const QStringList& list) { return list.at(int(random() % list.size())); };
    const QDate firstBirth(2000, 1, 1);

    store::Database::Transaction transaction(db);
    QSqlQuery insert(db.connection());
    if (!insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(store::quoteIdent(store::kCardTable), names.join(QStringLiteral(", ")),
                                 marks.join(QStringLiteral(", ")))))
        throw db.errorFrom(insert.lastError(), store::kCardTable);
    const int vaccines = store::vaccineCount(int(columns.size()));
    for (int i = 0; i < cards; ++i) {
        const qlonglong number = firstNumber + i;
        const QString surname = pick(kSurnames);
        const QDate birth = firstBirth.addDays(int(random() % 1800));
        const QDate today = birth.addDays(int(random() % 1000));
        QVariantList values{number,
                            20000000 + number,
                            surname + pick(kGiven),
                            pick(kSurnames) + pick(kGiven),
                            surname + pick(kGiven) + pick(kGiven),
                            pick(kPlaces),
                            random() % 2 ? u"男"_qs : u"女"_qs,
                            birth.toString(Qt::ISODate),
                            QStringLiteral("139%1").arg(random() % 100000000, 8, 10, QLatin1Char('0'))};
        for (int k = 1; k <= vaccines; ++k) {
            const QDate due = birth.addDays(30 * (k - 1) + int(random() % 3));
            values.append(due.toString(Qt::ISODate));
            values.append(due < today ? QVariant(due.addDays(int(random() % 5)).toString(Qt::ISODate))
                                      : QVariant());
        }
        for (int c = 0; c < values.size(); ++c)
            insert.bindValue(c, values.at(c));
        if (!insert.exec())
            throw db.errorFrom(insert.lastError(), store::kCardTable);
    }
    insert.finish();
    transaction.commit();
}

} // namespace bench
