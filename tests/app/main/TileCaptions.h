#pragma once

// Reading a tile list back by its captions, for the tab tests.

#include "platform/ui/TileList.h"

#include <QStringList>

namespace qmtest {

inline QStringList captions(const platform::ui::TileList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.tile(i).Caption;
    return out;
}

// The row of the first tile with this caption, or -1.
inline int indexOf(const platform::ui::TileList& list, const QString& caption)
{
    for (int i = 0; i < list.count(); ++i)
        if (list.tile(i).Caption == caption)
            return i;
    return -1;
}

} // namespace qmtest
