#pragma once

// The lists the Options tab shows, kept beside the record that stores the choices: the style
// names and the rows of the colour list with the kind and the record field each row edits.

#include "catalogue/files/FileKinds.h"
#include "catalogue/tables/OptionsTable.h"

#include <QStringList>

#include <vector>

namespace catalogue {

// The 32 style names, in list order; each names a style file "<name>.Style".
const QStringList& styleNames();

struct KindColourRow {
    QString text;   // the row as the list shows it
    FileKind kind;  // whose colour the row edits
    opt::Pos field; // where the options record stores it
};

// The colour list's rows, in list order: every kind with a colour of its own.
const std::vector<KindColourRow>& kindColourRows();
QStringList kindColourRowTexts();
// The row of a kind, -1 for a kind without a row.
int kindColourRowOf(FileKind kind);

} // namespace catalogue
