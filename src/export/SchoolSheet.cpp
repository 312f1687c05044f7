/*
 * Turns a finished school check into one sheet: a row for each result in the check's order, then a
 * row for each problem of the list. Both kinds fill the same 13 columns, so headers and the two
 * row builders must change together.
 */
#include "SchoolSheet.h"

namespace exporting {

Sheet schoolSheet(const school::SchoolCheck& check, const QStringList& problems)
{
    Sheet sheet;
    sheet.name = QStringLiteral("查验");
    sheet.headers = {{QStringLiteral("行"), QStringLiteral("姓名"), QStringLiteral("性别"),
                      QStringLiteral("出生日期"), QStringLiteral("监护人"), QStringLiteral("电话"),
                      QStringLiteral("查找"), QStringLiteral("卡片金卡号"), QStringLiteral("结果"),
                      QStringLiteral("需补种"), QStringLiteral("已补种"), QStringLiteral("尚待补种"),
                      QStringLiteral("说明")}};
    for (const school::ChildResult& r : check.results()) {
        QString card, result;
        QStringList missing;
        if (r.match.matched()) {
            card = check.clinic().cards.at(r.match.cards.first()).goldCard;
            for (const schedule::Due& due : r.catchUp.missing)
                missing << due.name;
            // complete() is asked first, so a child for whom both tests hold is shown as 全程接种.
            result = r.catchUp.complete()   ? QStringLiteral("全程接种")
                     : r.catchUp.caughtUp() ? QStringLiteral("已补种完成")
                                            : QStringLiteral("需补种");
        } else {
            // Without a settled match the card numbers of all candidates go into the one cell for
            // a person to choose from; no candidates leaves it blank.
            QStringList candidates;
            for (int c : r.match.cards)
                candidates << check.clinic().cards.at(c).goldCard;
            card = candidates.join(QStringLiteral("、"));
            result = QStringLiteral("待人工确定");
        }
        sheet.rows.append({r.child.line, r.child.name, r.child.sex, cell(r.child.birth), r.child.guardian,
                           r.child.phone, school::matchText(r.match), card, result,
                           missing.join(QStringLiteral("、")),
                           r.catchUp.givenSince.join(QStringLiteral("、")),
                           r.catchUp.stillMissing().join(QStringLiteral("、")), QString()});
    }
    for (const QString& problem : problems) {
        // Twelve blanks put the problem into the thirteenth column, 说明.
        QVariantList row(12, QString());
        row.append(problem);
        sheet.rows.append(row);
    }
    return sheet;
}

} // namespace exporting
