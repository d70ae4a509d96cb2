#include "platform/os/BareName.h"

namespace platform::os {

bool isBareName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    if (name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 ||
            c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString bareNameOr(const QString& name, const QString& fallback)
{
    return isBareName(name) ? name : fallback;
}

} // namespace platform::os
