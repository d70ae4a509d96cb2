#pragma once

// Reading a combo box back by its item texts, for the window tests.

#include <QComboBox>
#include <QStringList>

namespace qmtest {

inline QStringList comboItems(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

} // namespace qmtest
