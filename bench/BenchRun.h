#pragma once
// What the benchmarks share: the generated clinics of a run, the copies that benchmarks which
// write work on, and the context the windows are opened with. Boxes are answered as a clerk who
// says yes and takes the offered text would; previews are rendered once and not shown.

#include "AppContext.h"
#include "FakeClock.h"
#include "FakePlatform.h"

#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "print/PreviewHost.h"

#include <QHash>
#include <QList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace bench {

/// One run of a program in a process of its own: its wall time and its own peak resident memory
/// (its VmHWM, so nothing of this process counts), and what it said on stderr when it failed.
struct ToolRun
{
    double ms = 0;
    double peakMb = 0;
    int exitCode = -1;
    QString error;
};

/// Runs a program with these arguments, its standard output thrown away, and waits for it.
ToolRun runMeasured(const QString& program, const QStringList& args);

/// A program of this build (pelv-export, pelv-data): the benchmarks sit in bench/, the programs
/// in bin/ beside it.
QString buildTool(const QString& name);

/// The clinics of one run: generated once under `root` and kept there between runs; copies for
/// writing live in a temporary folder beside them that goes when the run ends.
class Clinics
{
public:
    explicit Clinics(QString root);

    /// The cached clinic of this size. Benchmarks only read it.
    QString clinic(int cards);
    /// A copy of the clinic for benchmarks that add cards, made once per run.
    QString workingCopy(int cards);
    /// A new empty folder for this run.
    QString scratch(const QString& name);

    /// From now on the clinics of these sizes are on the throwaway PostgreSQL server: each cached
    /// clinic is moved into a database of its own, and a second database takes the writes; clinic()
    /// and workingCopy() then give folders holding only the connection file. Throws.
    void moveToServer(const QList<int>& sizes);
    bool onServer() const { return m_onServer; }
    /// The run of pelv-data --to-server that moved the clinic of this size; nothing for a clinic
    /// kept on the server from an earlier run.
    std::optional<ToolRun> move(int cards) const;

    const QString& root() const { return m_root; }

private:
    QString serverFolder(const QHash<int, QString>& folders, int cards) const;

    QString m_root;
    std::unique_ptr<QTemporaryDir> m_temp;
    QHash<int, QString> m_copies;
    bool m_onServer = false;
    QHash<int, QString> m_serverClinics;
    QHash<int, ToolRun> m_moves;
};

/// Copies the files of one folder into another (made when missing), replacing files of the same
/// name. Throws std::runtime_error.
void copyFolder(const QString& from, const QString& to);

/// Answers every question with Yes and every input box with its offered text.
class YesDialogs : public platform::Dialogs
{
public:
    Answer message(const QString& text, Icon, Buttons buttons, const QString&) override
    {
        last = text;
        ++shown;
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    std::optional<QString> input(const QString&, const QString&, const QString& defaultText, bool) override
    {
        ++shown;
        return defaultText;
    }

    QString last;
    int shown = 0;
};

/// Renders a surface once, as the preview would when it opens, and remembers its page count.
class RenderOnlyHost : public print::PreviewHost
{
public:
    void showPreview(print::PrintSurface& surface) override;
    int pages = 0;
};

/// The context a window of the main program gets, over a clinic folder, with the clock at the
/// benchmark clinics' today.
struct WindowContext
{
    explicit WindowContext(QString dir);
    AppContext context();

    QString dir;
    YesDialogs dialogs;
    testsupport::FakeClock clock;
    platform::Formats formats{clock};
    testsupport::FakeShell shell;
    testsupport::FakeTextPrinter printer;
    testsupport::FakeKeyboardLayouts layouts;
    RenderOnlyHost preview;
    clinic::Session session{QStringLiteral("admin"), QStringLiteral("管理员"), clinic::Role::Admin};
};

/// The process's resident memory now and at its peak, in MB.
std::pair<double, double> residentMb();

} // namespace bench
