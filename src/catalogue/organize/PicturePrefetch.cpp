/*
 * Keeps a queue of decodes running in path order, and starts another each time the front one is
 * taken.
 */
#include "catalogue/organize/PicturePrefetch.h"

#include <exception>

namespace catalogue::organize {

namespace {

platform::image::ImageResult safeDecode(const PicturePrefetch::Decode& decode, const QString& path)
{
    try {
        return decode(path);
    } catch (const std::exception& e) {
        // Turned into a result with the error text; if get() threw in take, the used-up future
        // would stay at the front of the queue.
        return {{}, QString::fromUtf8(e.what())};
    }
}

} // namespace

PicturePrefetch::PicturePrefetch(QStringList paths, Decode decode, int ahead)
    : paths_(std::move(paths)), decode_(std::move(decode))
{
    for (int i = 0; i < ahead && next_ < paths_.size(); ++i)
        startNext();
}

PicturePrefetch::~PicturePrefetch()
{
    for (auto& [path, result] : running_)
        result.wait();
}

void PicturePrefetch::startNext()
{
    const QString path = paths_[next_++];
    // The task holds its own copies of decode and path. Several tasks can run at once, so decode
    // must allow concurrent calls.
    running_.emplace_back(path, std::async(std::launch::async, [decode = decode_, path] {
                              return safeDecode(decode, path);
                          }));
}

platform::image::ImageResult PicturePrefetch::take(const QString& path)
{
    // The queue is left untouched here, so the expected path can still be taken afterwards.
    if (running_.empty() || running_.front().first != path)
        return safeDecode(decode_, path);
    platform::image::ImageResult result = running_.front().second.get();
    running_.pop_front();
    if (next_ < paths_.size())
        startNext();
    return result;
}

} // namespace catalogue::organize
