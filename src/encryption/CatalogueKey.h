#pragma once

#include <QString>

namespace encryption {

// The 16-character key of the catalogue's encrypted table files, set at build time by the
// CMake cache variable QM_CIPHER_KEY. Files written with one key cannot be read with another.
// Never show, log or store it.
QString CatalogueKey();

} // namespace encryption
