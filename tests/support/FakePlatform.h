#pragma once

#include <QDir>
#include <QFileInfo>
// Stand-ins for the printer, the desktop shell and the keyboard layouts that record what the
// windows asked of them.

#include "platform/KeyboardLayouts.h"
#include "platform/Shell.h"
#include "platform/TextPrinter.h"

#include <QStringList>

namespace testsupport {

class FakeShell : public platform::Shell
{
public:
    bool open(const QString& fileOrAddress) override
    {
        opened.append(fileOrAddress);
        return accepts;
    }
    QString ownFile(const QString& name) const override
    {
        const QString path = QDir(guideDir).filePath(name);
        return !guideDir.isEmpty() && QFileInfo::exists(path) ? path : QString();
    }
    bool browsesHtml() const override { return accepts; }
    QStringList opened;
    bool accepts = true; ///< false: as on a machine without a browser
    QString guideDir;    ///< where the program's own files are
};

class FakeTextPrinter : public platform::TextPrinter
{
public:
    bool print(const QString& face, int points, const QStringList& lines) override
    {
        ++jobs;
        lastFace = face;
        lastPoints = points;
        lastLines = lines;
        return true;
    }
    int jobs = 0;
    QString lastFace;
    int lastPoints = 0;
    QStringList lastLines;
};

/// Layouts in a list; "next" and "previous" move through it, and every switch is recorded.
class FakeKeyboardLayouts : public platform::KeyboardLayouts
{
public:
    FakeKeyboardLayouts()
        : layouts{{QStringLiteral("00000409"), {}, false},
                  {QStringLiteral("E00E0804"), QStringLiteral("中文 (简体) - 微软拼音"), true}}
    {
    }

    QList<platform::KeyboardLayout> installed() override { return layouts; }
    QString active() override { return layouts.value(current).id; }
    void activate(const QString& id) override
    {
        for (int i = 0; i < layouts.size(); ++i) {
            if (layouts.at(i).id == id)
                current = i;
        }
        switches.append(QStringLiteral("activate ") + id);
    }
    void activateNext() override
    {
        current = layouts.isEmpty() ? 0 : (current + 1) % int(layouts.size());
        switches.append(QStringLiteral("next"));
    }
    void activatePrevious() override
    {
        current = layouts.isEmpty() ? 0 : (current + int(layouts.size()) - 1) % int(layouts.size());
        switches.append(QStringLiteral("previous"));
    }
    void moveToFront(const QString& id) override
    {
        for (int i = 0; i < layouts.size(); ++i) {
            if (layouts.at(i).id == id)
                layouts.move(i, 0);
        }
        switches.append(QStringLiteral("front ") + id);
    }

    QList<platform::KeyboardLayout> layouts;
    int current = 0;
    QStringList switches;
};

} // namespace testsupport
