// The keyboard layouts over an input-method framework: reading the IBus tools' output, the Fcitx 5
// group's order, and switching and reordering over a framework that records what it was asked.
// No framework needs to run: the tools are answered from recorded output.

#include "platform/Fcitx5.h"
#include "platform/Ibus.h"
#include "platform/InputMethods.h"

#include <QTest>

using namespace Qt::StringLiterals;

using platform::KeyboardLayout;

namespace {

// `ibus list-engine` as IBus prints it: engines indented under language headings, which IBus
// translates (the second block is the heading in a Chinese session).
const QString kListEngine = QStringLiteral("language: English\n"
                                           "  xkb:us::eng - English (US)\n"
                                           "  xkb:gb:extd:eng - English (UK, extended, with Win keys)\n"
                                           "language: Chinese\n"
                                           "  libpinyin - Intelligent Pinyin\n"
                                           "  rime - Rime\n"
                                           "语言：汉语\n"
                                           "  table:wubi-jidian86 - 五笔86 - 极点\n");

/// Answers the tools from a table of recorded output and records every run.
struct Tools
{
    // A null answer means the tool failed; an empty text means it ran and printed nothing.
    // ibusNotRunning() checks both.
    QHash<QString, std::optional<QString>> answers; // "program arg arg" → output (nothing: failed)
    QStringList runs;

    // The function keeps a pointer to this object and looks the answer up on each run. A test can
    // therefore change an answer after detection, but the Tools must outlive the framework that
    // holds the function.
    platform::RunCommand runner()
    {
        return [this](const QString& program, const QStringList& arguments) -> std::optional<QString> {
            const QString line = (QStringList{program} + arguments).join(QLatin1Char(' '));
            runs.append(line);
            // A command with no recorded answer succeeds with empty output, so commands that just
            // set something need no entry.
            return answers.value(line, QString());
        };
    }
};

/// A framework holding its list in memory, recording what it was asked to do.
class MemoryFramework : public platform::InputMethodFramework
{
public:
    // The log belongs to the test and must outlive the framework. The test can still read it after
    // the framework has been handed over to the layouts.
    explicit MemoryFramework(QStringList ids, QString current, QStringList* log)
        : m_ids(std::move(ids)), m_current(std::move(current)), m_log(log)
    {
    }
    QList<KeyboardLayout> inputMethods() override
    {
        QList<KeyboardLayout> layouts;
        // The description is the identifier in capitals, and identifiers beginning with "xkb" are
        // plain layouts, not input methods.
        for (const QString& id : m_ids)
            layouts.append({id, id.toUpper(), !id.startsWith(QLatin1String("xkb"))});
        return layouts;
    }
    QString current() override { return m_current; }
    // The new current method is kept as well as logged, so a later current() answers with it.
    void setCurrent(const QString& id) override
    {
        m_current = id;
        m_log->append(QStringLiteral("set ") + id);
    }
    void setOrder(const QStringList& ids) override
    {
        // Replacing the list makes the next inputMethods() show the new order, which
        // reorderByMovingToFront() reads back.
        m_ids = ids;
        m_log->append(QStringLiteral("order ") + ids.join(QLatin1Char(',')));
    }

private:
    QStringList m_ids;
    QString m_current;
    QStringList* m_log;
};

} // namespace

// The tests climb in layers. First come the functions that read and write the tools' texts, then
// the IBus framework over recorded answers and the Fcitx 5 list functions. Last is
// SystemKeyboardLayouts, which gets a function that makes its framework and here is given one in
// memory, so that each request shows up in a log.
class TestInputMethods : public QObject
{
    Q_OBJECT

private slots:
    void ibusEngineList()
    {
        const QHash<QString, QString> engines = platform::ibus::parseEngineList(kListEngine);
        // Five engines from eight lines: the three headings are left out. They cannot be known by
        // the word "language", as the last one is in Chinese; the engines are the indented lines.
        QCOMPARE(engines.size(), 5);
        QCOMPARE(engines.value(QStringLiteral("libpinyin")), QStringLiteral("Intelligent Pinyin"));
        // The identifier itself contains colons, so a colon cannot be used to split the line.
        QCOMPARE(engines.value(QStringLiteral("xkb:gb:extd:eng")),
                 QStringLiteral("English (UK, extended, with Win keys)"));
        // Only the first " - " parts the name from its description.
        QCOMPARE(engines.value(QStringLiteral("table:wubi-jidian86")), u"五笔86 - 极点"_s);
        QVERIFY(!engines.contains(QStringLiteral("language: English")));
        QVERIFY(platform::ibus::parseEngineList(QString()).isEmpty());
    }

    // The texts are lists as gsettings prints them. An empty list comes with its type in front,
    // "@as []", because without it the type could not be told.
    void stringArrays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("strings");
        QTest::newRow("two engines") << QStringLiteral("['xkb:us::eng', 'libpinyin']\n")
                                     << QStringList{QStringLiteral("xkb:us::eng"),
                                                    QStringLiteral("libpinyin")};
        QTest::newRow("empty, typed") << QStringLiteral("@as []\n") << QStringList();
        QTest::newRow("empty") << QStringLiteral("[]") << QStringList();
        // A string that contains an apostrophe may be put in double quotes, and a backslash
        // escapes the character after it. Without the C++ escapes the second string is 'a\'b\\c',
        // which reads as a'b\c.
        QTest::newRow("double quotes and escapes")
            << QStringLiteral("[\"it's\", 'a\\'b\\\\c']")
            << QStringList{QStringLiteral("it's"), QStringLiteral("a'b\\c")};
        QTest::newRow("an error message")
            << QStringLiteral("No such schema “org.freedesktop.ibus.general”") << QStringList();
        // A list that is cut short gives nothing at all, not the part that could be read.
        QTest::newRow("unclosed") << QStringLiteral("['libpinyin") << QStringList();
    }

    void stringArrays()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, strings);
        QCOMPARE(platform::ibus::parseStringArray(text), strings);
        // What is written reads back the same.
        QCOMPARE(platform::ibus::parseStringArray(platform::ibus::formatStringArray(strings)), strings);
    }

    void ibusThroughItsTools()
    {
        Tools tools;
        tools.answers.insert(QStringLiteral("ibus list-engine"), kListEngine);
        // The list has anthy, which the recorded engine list does not describe. The two commands
        // are joined by identifier, and this one has no match.
        tools.answers.insert(QStringLiteral("gsettings get org.freedesktop.ibus.general preload-engines"),
                             QStringLiteral("['xkb:us::eng', 'libpinyin', 'anthy']\n"));
        tools.answers.insert(QStringLiteral("ibus engine"), QStringLiteral("libpinyin\n"));
        auto ibus = platform::IbusFramework::detect(tools.runner());
        QVERIFY(ibus);

        const QList<KeyboardLayout> layouts = ibus->inputMethods();
        QCOMPARE(layouts.size(), 3);
        // The list of preloaded engines decides which layouts there are and their order; the
        // longer engine list just supplies descriptions.
        QCOMPARE(layouts.at(0).id, QStringLiteral("xkb:us::eng"));
        QVERIFY(!layouts.at(0).isInputMethod);
        QCOMPARE(layouts.at(1).description, QStringLiteral("Intelligent Pinyin"));
        QVERIFY(layouts.at(1).isInputMethod);
        QCOMPARE(layouts.at(2).description, QStringLiteral("anthy")); // an engine IBus did not describe
        QCOMPARE(ibus->current(), QStringLiteral("libpinyin"));

        // Drops the commands run by detection and reading, so that the comparison below sees just
        // the two that follow.
        tools.runs.clear();
        ibus->setCurrent(QStringLiteral("xkb:us::eng"));
        ibus->setOrder({QStringLiteral("libpinyin"), QStringLiteral("xkb:us::eng")});
        // Switching and reordering take one command each. The order is written in the same list
        // form that gsettings prints.
        QCOMPARE(tools.runs, (QStringList{QStringLiteral("ibus engine xkb:us::eng"),
                                          QStringLiteral("gsettings set org.freedesktop.ibus.general "
                                                         "preload-engines ['libpinyin', 'xkb:us::eng']")}));

        // Without a list of its own IBus offers the engine it runs.
        tools.answers.insert(QStringLiteral("gsettings get org.freedesktop.ibus.general preload-engines"),
                             QStringLiteral("@as []\n"));
        // The same object is asked again after the answer changed, so the list must be fetched
        // anew. "ibus engine" still answers libpinyin, which becomes the single layout.
        const QList<KeyboardLayout> running = ibus->inputMethods();
        QCOMPARE(running.size(), 1);
        QCOMPARE(running.at(0).id, QStringLiteral("libpinyin"));
    }

    void ibusNotRunning()
    {
        Tools tools;
        // The command fails here; further down it succeeds but lists no engine. Both have to count
        // as no IBus, so that detection gives null and another choice can be made.
        tools.answers.insert(QStringLiteral("ibus list-engine"), std::nullopt); // "Can't connect to IBus."
        QVERIFY(!platform::IbusFramework::detect(tools.runner()));
        tools.answers.insert(QStringLiteral("ibus list-engine"), QString());
        QVERIFY(!platform::IbusFramework::detect(tools.runner()));
    }

    void fcitx5Group()
    {
        // Each item is a name and the keyboard layout it uses, empty for none of its own. wubi
        // carries "us", so the reordering below can show that it is not lost.
        const QList<platform::Fcitx5Item> group{{QStringLiteral("keyboard-us"), {}},
                                                {QStringLiteral("pinyin"), {}},
                                                {QStringLiteral("wubi"), QStringLiteral("us")}};
        // wubi is missing from the descriptions on purpose: its own name has to serve instead.
        const QList<KeyboardLayout> layouts = platform::fcitx5::layoutsOf(
            group, {{QStringLiteral("keyboard-us"), QStringLiteral("English (US)")},
                    {QStringLiteral("pinyin"), u"拼音"_s}});
        QCOMPARE(layouts.size(), 3);
        QVERIFY(!layouts.at(0).isInputMethod);
        QCOMPARE(layouts.at(1).description, u"拼音"_s);
        QVERIFY(layouts.at(1).isInputMethod);
        QCOMPARE(layouts.at(2).description, QStringLiteral("wubi"));

        // A new order keeps each item's own layout; items not named keep their place behind.
        const QList<platform::Fcitx5Item> order =
            platform::fcitx5::reordered(group, {QStringLiteral("wubi"), QStringLiteral("keyboard-us")});
        // pinyin was not named in the new order, yet it stays in the group at the end. A partial
        // list must not remove an input method.
        QCOMPARE(order.size(), 3);
        QCOMPARE(order.at(0).name, QStringLiteral("wubi"));
        QCOMPARE(order.at(0).layout, QStringLiteral("us"));
        QCOMPARE(order.at(1).name, QStringLiteral("keyboard-us"));
        QCOMPARE(order.at(2).name, QStringLiteral("pinyin"));
    }

    // The three layouts form a ring: from wubi, the last, next goes to xkb:us, and from xkb:us
    // previous goes to wubi. When the current one is not in the list, next starts at the first and
    // previous at the last.
    void switchingFollowsTheOrder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("previous");
        QTest::newRow("first") << QStringLiteral("xkb:us") << QStringLiteral("pinyin")
                               << QStringLiteral("wubi");
        QTest::newRow("last wraps") << QStringLiteral("wubi") << QStringLiteral("xkb:us")
                                    << QStringLiteral("pinyin");
        QTest::newRow("outside the list")
            << QStringLiteral("anthy") << QStringLiteral("xkb:us") << QStringLiteral("wubi");
    }

    void switchingFollowsTheOrder()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(QString, previous);
        const QStringList ids{QStringLiteral("xkb:us"), QStringLiteral("pinyin"), QStringLiteral("wubi")};
        QStringList log;
        platform::SystemKeyboardLayouts layouts(
            [&] { return std::make_unique<MemoryFramework>(ids, current, &log); });
        layouts.activateNext();
        QCOMPARE(log, QStringList{QStringLiteral("set ") + next});
        // A second object starts again from the same current layout, as the first has already
        // moved on. Both write to one log, which is why the last entry is the one compared below.
        platform::SystemKeyboardLayouts back(
            [&] { return std::make_unique<MemoryFramework>(ids, current, &log); });
        back.activatePrevious();
        QCOMPARE(log.last(), QStringLiteral("set ") + previous);
    }

    void entryAndExitReturnToTheStart()
    {
        QStringList log;
        int detections = 0;
        // The function counts its calls, to show when the framework is looked for and how often.
        platform::SystemKeyboardLayouts layouts([&] {
            ++detections;
            return std::make_unique<MemoryFramework>(
                QStringList{QStringLiteral("xkb:us"), QStringLiteral("pinyin")}, QStringLiteral("xkb:us"),
                &log);
        });
        QCOMPARE(detections, 0); // nothing is asked before it is needed
        layouts.activateNext();
        QCOMPARE(layouts.active(), QStringLiteral("pinyin"));
        layouts.activatePrevious();
        QCOMPARE(layouts.active(), QStringLiteral("xkb:us"));
        // Still one after four calls: the framework found first is kept. That also keeps its
        // current layout, without which going back would not end at xkb:us.
        QCOMPARE(detections, 1);
    }

    void reorderByMovingToFront()
    {
        QStringList log;
        // Starting from xkb:us, pinyin, wubi, moving xkb:us changes nothing, moving wubi gives
        // wubi, xkb:us, pinyin, and moving pinyin gives pinyin, wubi, xkb:us. Because each move
        // goes to the front, the wanted list has to be applied backwards.
        platform::SystemKeyboardLayouts layouts([&] {
            return std::make_unique<MemoryFramework>(
                QStringList{QStringLiteral("xkb:us"), QStringLiteral("pinyin"), QStringLiteral("wubi")},
                QStringLiteral("xkb:us"), &log);
        });
        // From the last wanted to the first, as the settings page applies its list.
        for (const QString& id : {QStringLiteral("xkb:us"), QStringLiteral("wubi"), QStringLiteral("pinyin")})
            layouts.moveToFront(id);
        QStringList order;
        for (const KeyboardLayout& l : layouts.installed())
            order.append(l.id);
        QCOMPARE(order,
                 (QStringList{QStringLiteral("pinyin"), QStringLiteral("wubi"), QStringLiteral("xkb:us")}));
        // An identifier the framework does not know changes nothing.
        log.clear();
        layouts.moveToFront(QStringLiteral("anthy"));
        QVERIFY(log.isEmpty());
        // "Next" follows the new order at once.
        layouts.activateNext();
        // The current layout is still xkb:us, now the last, so next wraps round to pinyin.
        QCOMPARE(log, QStringList{QStringLiteral("set pinyin")});
    }

    // Thirty identifiers are offered, im0 to im29, and the first 25 are used. im24 is thus the
    // last one, and next from it must wrap to im0 and not go on to im25.
    void atMost25()
    {
        QStringList ids, log;
        for (int i = 0; i < 30; ++i)
            ids.append(QStringLiteral("im%1").arg(i));
        platform::SystemKeyboardLayouts layouts(
            [&] { return std::make_unique<MemoryFramework>(ids, QStringLiteral("im24"), &log); });
        QCOMPARE(layouts.installed().size(), 25);
        layouts.activateNext();
        QCOMPARE(log, QStringList{QStringLiteral("set im0")});
    }

    // Runs real programs, so printf, false and sleep must be found on the path. They stand for a
    // tool that answers, one that ends with an error and one that does not end; the last is given
    // 200 milliseconds, so the test does not wait out its 30 seconds. A program that cannot be
    // started also gives nothing.
    void toolsThatFailGiveNothing()
    {
        QCOMPARE(platform::runCommand(QStringLiteral("printf"), {QStringLiteral("libpinyin")}),
                 std::optional<QString>(QStringLiteral("libpinyin")));
        QVERIFY(!platform::runCommand(QStringLiteral("/nonexistent/ibus"), {QStringLiteral("engine")}));
        QVERIFY(!platform::runCommand(QStringLiteral("false"), {}));
        // A tool that hangs is given up on.
        QVERIFY(!platform::runCommand(QStringLiteral("sleep"), {QStringLiteral("30")}, 200));
    }

    void noFrameworkIsOneLayoutThatNeverSwitches()
    {
        platform::SystemKeyboardLayouts layouts([] { return nullptr; });
        // Callers still get a list with one plain layout, so they need no special case for an
        // empty one, and its identifier is also what active() gives.
        const QList<KeyboardLayout> installed = layouts.installed();
        QCOMPARE(installed.size(), 1);
        QVERIFY(!installed.at(0).isInputMethod);
        const QString id = layouts.active();
        QCOMPARE(id, installed.at(0).id);
        layouts.activateNext();
        layouts.activatePrevious();
        layouts.moveToFront(id);
        layouts.activate(id);
        QCOMPARE(layouts.active(), id);

        // A framework that answers with nothing counts as none.
        QStringList log;
        // Here a framework exists but its list is empty. The single layout takes its place, and
        // the empty log shows that next did not ask the framework to set anything.
        platform::SystemKeyboardLayouts silent(
            [&] { return std::make_unique<MemoryFramework>(QStringList{}, QString(), &log); });
        QCOMPARE(silent.installed().size(), 1);
        silent.activateNext();
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInputMethods)
#include "tst_inputmethods.moc"
