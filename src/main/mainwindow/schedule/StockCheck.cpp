/*
 * Puts the stock's questions to the clerk in turn and returns a refusal at the first No, leaving
 * later ones unasked; without the receipts table none are built.
 */
#include "StockCheck.h"

#include "clinic/Stock.h"
#include "store/Vocabulary.h"

QString stockRefusal(platform::Dialogs& dialogs, store::Database& records,
                     const QList<clinic::DoseRecord>& rows)
{
    if (!records.hasTable(store::table::kReceipts))
        return {};
    for (const QString& question : clinic::stock::doseQuestions(records, rows)) {
        if (!dialogs.ask(question, platform::Dialogs::Icon::Question, {}, platform::Dialogs::Answer::No))
            return QStringLiteral("这剂疫苗没有登记：请先核对库存。");
    }
    return {};
}
