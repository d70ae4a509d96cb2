#pragma once

// One running copy per folder: an advisory lock (flock) on a lock file inside it, held while
// the object lives. The kernel drops it when the process ends, however it ends, so a killed
// run never leaves the folder locked.

#include <QString>

namespace platform::os {

class FolderLock {
public:
    // The lock file's name inside the folder.
    static constexpr const char* kFileName = ".quillmere.lock";

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on folder, without waiting. False when another process holds it. Throws
    // FileError when the lock file cannot be created or opened.
    bool tryLock(const QString& folder);
    bool locked() const { return fd_ >= 0; }
    void unlock();

private:
    int fd_ = -1;
};

} // namespace platform::os
