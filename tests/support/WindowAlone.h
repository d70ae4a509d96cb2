#pragma once

// What one window built alone needs: the shared state over a temporary data folder with its
// working folders made, an empty catalogue, and a fake of the main window's services.

#include "catalogue/Catalogue.h"
#include "catalogue/state/SharedState.h"
#include "encryption/CatalogueKey.h"
#include "support/FakeMainServices.h"

#include <memory>

namespace qmtest {

struct WindowAlone {
    explicit WindowAlone(const QString& root)
    {
        catalogue::setStartPaths(state.paths, root, root + "/styles", root + "/icons");
        catalogue::createWorkingFolders(state.paths);
    }
    catalogue::SharedState state;
    catalogue::Catalogue cat{std::make_unique<encryption::BuildKeyring>()};
    FakeMainServices main;
};

} // namespace qmtest
