#include "InputMethods.h"

#include "Fcitx5.h"
#include "Ibus.h"

namespace platform {

namespace {

constexpr int kMostLayouts = 25;

QStringList idsOf(const QList<KeyboardLayout>& layouts)
{
    QStringList ids;
    for (const KeyboardLayout& l : layouts)
        ids.append(l.id);
    return ids;
}

} // namespace

std::unique_ptr<InputMethodFramework> detectInputMethodFramework()
{
    if (auto fcitx = Fcitx5Framework::detect())
        return fcitx;
    if (auto ibus = IbusFramework::detect([](const QString& program, const QStringList& arguments) {
            return runCommand(program, arguments);
        }))
        return ibus;
    return nullptr;
}

SystemKeyboardLayouts::SystemKeyboardLayouts(Detect detect) : m_detect(std::move(detect)) {}

SystemKeyboardLayouts::~SystemKeyboardLayouts() = default;

InputMethodFramework* SystemKeyboardLayouts::framework()
{
    if (!m_detected) {
        m_detected = true;
        if (m_detect)
            m_framework = m_detect();
    }
    return m_framework.get();
}

QList<KeyboardLayout> SystemKeyboardLayouts::installed()
{
    QList<KeyboardLayout> layouts;
    if (InputMethodFramework* fw = framework())
        layouts = fw->inputMethods().mid(0, kMostLayouts);
    m_order = idsOf(layouts);
    if (layouts.isEmpty())
        return SingleKeyboardLayout().installed();
    return layouts;
}

QString SystemKeyboardLayouts::active()
{
    if (InputMethodFramework* fw = framework())
        return fw->current();
    return SingleKeyboardLayout().active();
}

void SystemKeyboardLayouts::activate(const QString& id)
{
    InputMethodFramework* fw = framework();
    if (fw && !id.isEmpty())
        fw->setCurrent(id);
}

QStringList SystemKeyboardLayouts::order()
{
    if (m_order.isEmpty() && framework())
        m_order = idsOf(m_framework->inputMethods().mid(0, kMostLayouts));
    return m_order;
}

void SystemKeyboardLayouts::step(int delta)
{
    if (!framework())
        return;
    const QStringList ids = order();
    const int n = int(ids.size());
    if (n < 2)
        return;
    const int at = int(ids.indexOf(m_framework->current()));
    // From an input method outside the list, "next" starts the list and "previous" ends it.
    const int to = at < 0 ? (delta > 0 ? 0 : n - 1) : (at + delta + n) % n;
    m_framework->setCurrent(ids.at(to));
}

void SystemKeyboardLayouts::activateNext()
{
    step(1);
}

void SystemKeyboardLayouts::activatePrevious()
{
    step(-1);
}

void SystemKeyboardLayouts::moveToFront(const QString& id)
{
    if (!framework())
        return;
    QStringList ids = idsOf(m_framework->inputMethods());
    const int at = int(ids.indexOf(id));
    if (at <= 0)
        return;
    ids.move(at, 0);
    m_framework->setOrder(ids);
    m_order = ids.mid(0, kMostLayouts);
}

} // namespace platform
