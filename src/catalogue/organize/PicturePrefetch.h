#pragma once

// Decodes the pictures of a batch add ahead of the adds, a few at a time on other threads, so
// each add waits only for its own picture and the window is not held up by decoding.

#include "platform/image/ImageFile.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <future>
#include <utility>

namespace catalogue::organize {

class PicturePrefetch {
public:
    using Decode = std::function<platform::image::ImageResult(const QString& path)>;

    // Starts decoding the first `ahead` paths; at most `ahead` decodes run or wait at a time.
    PicturePrefetch(QStringList paths, Decode decode, int ahead);
    // Waits for the decodes under way.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // The picture of path, which is the next path of the batch; another path is decoded here
    // and then, so a caller out of order still gets its own picture.
    platform::image::ImageResult take(const QString& path);

private:
    void startNext();

    QStringList paths_;
    Decode decode_;
    int next_ = 0; // index of the next path to start
    std::deque<std::pair<QString, std::future<platform::image::ImageResult>>> running_;
};

} // namespace catalogue::organize
