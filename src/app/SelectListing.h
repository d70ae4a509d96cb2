#pragma once

// The Select tab's listing of one folder on a thread of its own: the tiles come to the UI thread
// in batches as the folder is read, each with the rows it takes, and nothing of a listing that
// was dropped arrives.

#include "platform/ui/Tile.h"
#include "platform/ui/TileBatch.h"

#include <QList>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

namespace catalogue {

struct SelectEntry;

// Tile tags: what a Select tile stands for.
enum SelectTileTag : qint64 { kFolderTile = 0, kFileTile = 1, kBrokenLinkTile = 2, kUpTile = -1 };

// The tile of one listed entry; icon is the picture of a folder tile.
platform::ui::Tile selectTile(const SelectEntry& entry, const QImage& icon);
// The same when the caller knows whether the file is a picture.
platform::ui::Tile selectTile(const SelectEntry& entry, const QImage& icon, bool picture);

class SelectListing : public QObject {
    Q_OBJECT
public:
    // Tiles of a batch, made when asked for, and the row each takes once the batch is in (the
    // up tile holds row 0).
    using Batch = std::function<void(std::shared_ptr<const platform::ui::TileBatch>, QList<int>&&)>;
    SelectListing(Batch onBatch, std::function<void()> onDone, QObject* parent = nullptr);
    ~SelectListing() override;

    // Starts listing folder; a listing under way is dropped first.
    void start(const QString& folder, int filterIndex, const QString& bmpPath);
    // Drops the listing under way: none of its batches arrives after this call.
    void cancel();
    bool running() const { return job_ != nullptr; }

protected:
    bool event(QEvent* e) override;

private:
    using Flag = std::shared_ptr<std::atomic<bool>>;
    void post(const Flag& job, std::function<void()> onUiThread);
    void finish(const Flag& job);

    Batch onBatch_;
    std::function<void()> onDone_;
    QThreadPool pool_;
    Flag job_; // the dropped-flag of the listing under way
};

} // namespace catalogue
