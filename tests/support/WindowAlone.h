#pragma once

// What one window built alone needs: the shared state over a temporary data folder with its
// working folders and icons in place, an empty catalogue, and a fake of the main window's services.

#include "catalogue/Catalogue.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/MediaTables.h"
#include "encryption/CatalogueKey.h"
#include "platform/os/Resources.h"
#include "support/FakeMainServices.h"

#include <memory>

namespace qmtest {

struct WindowAlone {
    explicit WindowAlone(const QString& root)
    {
        catalogue::setStartPaths(state.paths, root, platform::os::resourcePath("styles"),
                                 platform::os::resourcePath("icons"));
        catalogue::createWorkingFolders(state.paths);
        catalogue::placeDataIcons(state.paths);
    }
    // Makes the item and header tables over their files in the data folder, empty and open in
    // the order the main window keeps them.
    void openItemTables()
    {
        create(cat.ClientDataSet1, catalogue::kMediaDFile, catalogue::defineMediaItemTable,
               catalogue::kMediaDIndex);
        create(cat.ClientDataSet2, catalogue::kMediaHFile, catalogue::defineMediaHeaderTable,
               catalogue::kMediaHIndex);
    }
    catalogue::SharedState state;
    catalogue::Catalogue cat{std::make_unique<encryption::BuildKeyring>()};
    FakeMainServices main;

private:
    void create(platform::TClientDataSet& t, const char* name,
                void (*define)(platform::TClientDataSet&), const char* index)
    {
        define(t);
        t.SetFileName(state.paths.ROOTPATH + "/" + name);
        t.CreateDataSet();
        t.SetIndexFieldNames(index);
    }
};

} // namespace qmtest
