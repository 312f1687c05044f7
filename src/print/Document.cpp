#include "Document.h"

namespace print {

QString defaultFace()
{
    return QStringLiteral("宋体");
}

Document::Document() : currentFace(defaultFace()) {}

QStringList Page::strings() const
{
    QStringList out;
    for (const Item& item : items) {
        if (const Text* t = std::get_if<Text>(&item))
            out.append(t->text);
    }
    return out;
}

const Text* Page::findText(const QString& text) const
{
    for (const Item& item : items) {
        const Text* t = std::get_if<Text>(&item);
        if (t && t->text == text)
            return t;
    }
    return nullptr;
}

} // namespace print
