#pragma once

// Large request and answer bodies (file uploads and downloads) over libcurl. Qt Network hands
// every TLS record from its own thread to the caller's as a queued signal: a download then
// runs at a fraction of what the connection carries, and when the disk is slower than the
// network its buffer grows far past the read-buffer limit. Here the transfer runs on a thread
// of its own, reading from and writing to the files directly, while the caller waits without
// taking user input, as for every other call.

#include "platform/cloud/CloudHttp.h"

#include <QNetworkRequest>

#include <memory>

class QIODevice;

namespace platform::cloud {

struct BodyCall {
    // The address and headers (bearer and user-agent included) of a CloudHttp::request().
    QNetworkRequest request;
    // Sent as the POST body: length bytes read from the device's position on.
    QIODevice* upload = nullptr;
    qint64 uploadLength = 0;
    // A successful answer's body goes here as it arrives; otherwise it is kept, up to cap.
    QIODevice* sink = nullptr;
    qint64 cap = kMaxAnswerBytes;
    Progress down, up;
};

class BodyTransfer {
public:
    explicit BodyTransfer(const CloudSettings& settings);
    ~BodyTransfer();
    BodyTransfer(const BodyTransfer&) = delete;
    BodyTransfer& operator=(const BodyTransfer&) = delete;

    HttpResult run(const BodyCall& call);

private:
    struct Handle;
    CloudSettings settings_;
    // Kept between calls so that the next one reuses the connection.
    std::unique_ptr<Handle> idle_;
};

} // namespace platform::cloud
