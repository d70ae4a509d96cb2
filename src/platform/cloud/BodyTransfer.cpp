/*
 * Performs one blocking POST with libcurl on a worker thread while the calling thread runs an
 * event loop. run() prepares a handle and an Exchange, and the worker calls received(), toSend()
 * and progressed() with it; the first two use the caller's devices directly, the third posts
 * progress back to the calling thread. The devices must therefore be left alone until run()
 * returns. After the join, the callbacks' failures, libcurl's result and the HTTP status become
 * one HttpResult.
 */
#include "platform/cloud/BodyTransfer.h"

#include "platform/cloud/Log.h"

#include <QEventLoop>
#include <QIODevice>
#include <QMetaObject>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace platform::cloud {

// Owns a libcurl easy handle together with its cached connections; two copies would clean up the
// same handle. curl is null when libcurl could not create one.
struct BodyTransfer::Handle {
    Handle();
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CURL* curl;
};

namespace {

// Fewer, larger reads and writes than libcurl's 16 KB defaults.
constexpr long kReceiveBuffer = 256L << 10;
constexpr long kSendBuffer = 512L << 10;
// Progress reaches the waiting thread at most this often.
constexpr auto kProgressStep = std::chrono::milliseconds(100);

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the transfer thread and the waiting thread share.
struct Exchange {
    const BodyCall& call;
    CURL* curl;
    QObject* relay; // lives in the waiting thread; queued calls to it run there
    QByteArray kept;
    QString failure;
    qint64 sent = 0;
    std::chrono::steady_clock::time_point lastProgress{};
};

// Takes a piece of the answer. Returning fewer bytes than were offered makes libcurl end the
// transfer, so each failure text is stored before returning 0.
size_t received(char* data, size_t size, size_t count, void* user)
{
    auto* x = static_cast<Exchange*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    long status = 0;
    curl_easy_getinfo(x->curl, CURLINFO_RESPONSE_CODE, &status);
    // The status is tested for each piece, so the body of a 404 goes to kept for serviceError()
    // and never into the caller's file.
    if (x->call.sink && status >= 200 && status < 300) {
        if (x->call.sink->write(data, n) == n)
            return static_cast<size_t>(n);
        x->failure =
            QStringLiteral("Cannot write the downloaded file: %1").arg(x->call.sink->errorString());
        return 0;
    }
    // Tested before appending, so kept never grows past cap: with a cap of 1048576, 1048000 bytes
    // held and 1000 more arriving, the transfer ends and the message says 1 MB.
    if (x->kept.size() + n > x->call.cap) {
        x->failure =
            QStringLiteral("The service's answer is larger than %1 MB.").arg(x->call.cap >> 20);
        return 0;
    }
    x->kept.append(data, n);
    return static_cast<size_t>(n);
}

size_t toSend(char* buffer, size_t size, size_t count, void* user)
{
    auto* x = static_cast<Exchange*>(user);
    // The device may hold more than this call should send. For 1000000 bytes and a 524288-byte
    // buffer that is filled each time, want is 524288, then 475712, then 0, which tells libcurl
    // the body is complete.
    const qint64 want = std::min(static_cast<qint64>(size * count), x->call.uploadLength - x->sent);
    if (want <= 0)
        return 0;
    const qint64 got = x->call.upload->read(buffer, want);
    if (got <= 0) {
        const QString why = got < 0 ? x->call.upload->errorString()
                                    : QStringLiteral("it is shorter than when the upload began");
        x->failure = QStringLiteral("Cannot read the file to upload: %1").arg(why);
        return CURL_READFUNC_ABORT;
    }
    x->sent += got;
    return static_cast<size_t>(got);
}

int progressed(void* user, curl_off_t downTotal, curl_off_t downNow, curl_off_t, curl_off_t upNow)
{
    auto* x = static_cast<Exchange*>(user);
    const auto now = std::chrono::steady_clock::now();
    if (now - x->lastProgress < kProgressStep)
        return 0;
    x->lastProgress = now;
    // libcurl reports 0 for an unknown length; Progress uses -1 for it.
    const qint64 total = downTotal > 0 ? downTotal : -1;
    const qint64 upTotal = x->call.uploadLength;
    // Posted, not called, so the callbacks run in the thread that waits in run(). The call pointer
    // stays good because relay is destroyed before run() returns and takes undelivered posts with
    // it.
    QMetaObject::invokeMethod(
        x->relay,
        [call = &x->call, downNow, total, upNow, upTotal] {
            if (call->down && downNow > 0)
                call->down(downNow, total);
            if (call->up && upNow > 0)
                call->up(upNow, upTotal);
        },
        Qt::QueuedConnection);
    return 0;
}

curl_slist* headersOf(const QNetworkRequest& req)
{
    curl_slist* list = nullptr;
    for (const QByteArray& name : req.rawHeaderList()) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue; // libcurl sends the length it is given
        list = curl_slist_append(list, (name + ": " + req.rawHeader(name)).constData());
    }
    // No "Expect: 100-continue" round trip before a large body.
    return curl_slist_append(list, "Expect:");
}

} // namespace

// libcurl is set up by the first transfer, not when the services are made at the start: until
// then the program does not load it.
BodyTransfer::Handle::Handle() : curl((initCurlOnce(), curl_easy_init())) {}

BodyTransfer::BodyTransfer(const CloudSettings& settings) : settings_(settings) {}

BodyTransfer::~BodyTransfer() = default;

HttpResult BodyTransfer::run(const BodyCall& call)
{
    // Moved out for the length of the call: code run by the event loop below may start another
    // transfer, which then finds idle_ empty and makes its own handle. The first to finish is put
    // back; one that finds idle_ filled is cleaned up.
    std::unique_ptr<Handle> handle = idle_ ? std::move(idle_) : std::make_unique<Handle>();
    if (!handle->curl)
        return {0, {}, QStringLiteral("Cannot start the transfer: out of memory.")};
    CURL* c = handle->curl;
    curl_easy_reset(c); // keeps the open connection and TLS sessions
    QObject relay;
    Exchange x{call, c, &relay, {}, {}, 0, {}};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = call.request.url().toEncoded();
    const bool secure = call.request.url().scheme() == QLatin1String("https");
    curl_slist* headers = headersOf(call.request);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // As Qt's no-less-safe policy: a redirect never leaves TLS.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = settings_.caBundle.toLocal8Bit();
    if (!caBundle.isEmpty()) // beside the system's authorities (the default CA path)
        curl_easy_setopt(c, CURLOPT_CAINFO, caBundle.constData());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Like the transfer time-out of the other calls: nothing moving for that long ends it.
    const long seconds = std::max(1, settings_.timeoutMs / 1000);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, at least 1: a timeoutMs of 500 would divide down to 0, which switches the
    // check off.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, seconds);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, kSendBuffer);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    if (call.upload) {
        curl_easy_setopt(c, CURLOPT_READFUNCTION, &toSend);
        curl_easy_setopt(c, CURLOPT_READDATA, &x);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(call.uploadLength));
    } else {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, "");
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &received);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &progressed);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);

    QEventLoop loop;
    std::atomic<bool> done{false};
    CURLcode rc = CURLE_OK;
    std::thread worker([&] {
        rc = curl_easy_perform(c);
        done = true;
        // Queued so that a transfer ending before exec() starts still stops the loop; a direct
        // quit() at that point would be lost.
        QMetaObject::invokeMethod(
            &relay, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // rc and the fields of x are plain variables, so they are read only after the join. The header
    // list must last until then too, as libcurl does not copy it.
    worker.join();
    curl_slist_free_all(headers);

    HttpResult r;
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    r.body = std::move(x.kept);
    // A callback's own reason comes first, since rc then says only that the transfer was stopped;
    // the status counts last, once the exchange itself has worked.
    if (!x.failure.isEmpty())
        r.error = x.failure;
    else if (rc != CURLE_OK)
        r.error = QStringLiteral("The service could not be reached: %1")
                      .arg(QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)));
    else if (r.status < 200 || r.status >= 300)
        r.error = serviceError(r.status, r.body);
    if (r.ok()) {
        curl_off_t got = 0;
        curl_easy_getinfo(c, CURLINFO_SIZE_DOWNLOAD_T, &got);
        // The 100 ms step may have dropped the last report, so completion is reported here,
        // directly in the calling thread.
        if (call.down)
            call.down(got, got);
        if (call.up)
            call.up(call.uploadLength, call.uploadLength);
    } else {
        qCInfo(lcCloud) << "request to" << call.request.url().host() << "failed:" << r.status;
    }
    if (!idle_)
        idle_ = std::move(handle);
    return r;
}

} // namespace platform::cloud
