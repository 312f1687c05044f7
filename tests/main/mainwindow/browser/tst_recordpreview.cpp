// The record preview of a card and the count line of the database page.

#include "browser/RecordPreview.h"

#include <QDate>
#include <QTest>

// Builds column names and card values as parallel lists, passes them to browser::recordPreview and
// compares the text that comes back, including its CRLF breaks and blank lines. Two helpers supply
// the nine fixed columns and their values, and each test appends the vaccine values in the order
// the columns expect. The count line is checked on its own.
class TestRecordPreview : public QObject
{
    Q_OBJECT

private:
    static QStringList columns(const QStringList& vaccines)
    {
        QStringList c{QStringLiteral("金卡号"), QStringLiteral("编号"),     QStringLiteral("父名"),
                      QStringLiteral("母名"),   QStringLiteral("姓名"),     QStringLiteral("住址"),
                      QStringLiteral("性别"),   QStringLiteral("出生日期"), QStringLiteral("电话")};
        // Each vaccine takes two columns, its name and then 接种(k) counted from 1, so a values list
        // needs 9 + 2 × n entries in the same order.
        for (int k = 0; k < vaccines.size(); ++k)
            c << vaccines.at(k) << QStringLiteral("接种(%1)").arg(k + 1);
        return c;
    }

    static QVariantList fixed()
    {
        // The last value, the telephone, is null, and the preview is expected to keep its label
        // with nothing after it.
        return {qlonglong(1001),      qlonglong(20040001),      QStringLiteral("张伟"),
                QStringLiteral("No"), QStringLiteral("张小宝"), QStringLiteral("城关镇"),
                QStringLiteral("男"), QDate(2004, 3, 1),        QVariant()};
    }

private slots:
    void twoVaccinesTheSecondGiven()
    {
        QVariantList values = fixed();
        // Due and given dates alternate. 乙肝1 has a null given date and so gets no suffix, while
        // 乙肝2, given on 5 June, ends in 04-6-5已种.
        values << QDate(2004, 5, 3) << QVariant() << QDate(2004, 6, 3) << QDate(2004, 6, 5);
        const QString text =
            browser::recordPreview(columns({QStringLiteral("乙肝1"), QStringLiteral("乙肝2")}), values,
                                   QStringLiteral("门诊"), QStringLiteral("谢谢"));
        QCOMPARE(text,
                 QStringLiteral("门诊\r\n"
                                "金卡号：1001\r\n编号：20040001\r\n父名：张伟\r\n母名：No\r\n姓名：张小宝\r\n"
                                "住址：城关镇\r\n性别：男\r\n出生日期：04-3-1\r\n电话：\r\n"
                                "\r\n2004年5月3日：乙肝1"
                                "\r\n2004年6月3日：乙肝2——04-6-5已种"
                                "\r\n\r\n谢谢"));
    }

    void dueOrderIsStable()
    {
        // Vaccines due on the same day keep schedule order; one without a due date goes last.
        QVariantList values = fixed();
        values << QDate(2004, 9, 1) << QVariant() << QVariant() << QVariant() << QDate(2004, 5, 3)
               << QVariant() << QDate(2004, 9, 1) << QVariant() << QDate(2004, 5, 3) << QVariant();
        const QString text =
            browser::recordPreview(columns({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                            QStringLiteral("D"), QStringLiteral("E")}),
                                   values, {}, {});
        const QStringList lines = text.split(QStringLiteral("\r\n")).mid(11, 5);
        QCOMPARE(lines, (QStringList{QStringLiteral("2004年5月3日：C"), QStringLiteral("2004年5月3日：E"),
                                     QStringLiteral("2004年9月1日：A"), QStringLiteral("2004年9月1日：D"),
                                     QStringLiteral("：B")}));
    }

    void countText() { QCOMPARE(browser::countText(125), QStringLiteral("共有 125个记录。")); }
};

QTEST_GUILESS_MAIN(TestRecordPreview)
#include "tst_recordpreview.moc"
