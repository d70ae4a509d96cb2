#pragma once

// The photo editor built alone over an empty catalogue, with its own settings dialog, showing a
// picture from disk as the main window hands one over.

#include "presentation/PicPrmpt.h"
#include "presentation/PictEdit.h"
#include "support/WindowAlone.h"

#include <memory>

namespace edtest {

class EditorAlone {
public:
    explicit EditorAlone(const QString& root) : alone_(root)
    {
        alone_.openItemTables();
        editor_ =
            std::make_unique<TPictEdit1>(alone_.state, alone_.main, alone_.cat.ClientDataSet1);
        prompt_ = std::make_unique<TPictPrmt1>(*editor_);
    }
    ~EditorAlone()
    {
        prompt_.reset();
        editor_.reset();
    }
    // A file chosen on disk: the current file, its kind, then the editor loads and shows it.
    void openDisk(const QString& path)
    {
        catalogue::selectDiskFile(alone_.state, path);
        catalogue::classifyFile(alone_.state, path);
        editor_->LoadPictureFile(path);
        editor_->show();
        editor_->raise();
    }
    TPictEdit1& editor() { return *editor_; }
    qmtest::WindowAlone& alone() { return alone_; }

private:
    qmtest::WindowAlone alone_;
    std::unique_ptr<TPictEdit1> editor_;
    std::unique_ptr<TPictPrmt1> prompt_;
};

} // namespace edtest
