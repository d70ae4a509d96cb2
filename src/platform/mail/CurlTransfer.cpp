/*
 * Wraps one libcurl handle for the mail protocols, holding the options POP3 and SMTP share and
 * turning curl failures into MailError. The caller runs configure(), adds its own request options
 * through handle(), then calls perform() for each request. During a transfer curl's callbacks fill
 * body_ and replies_, which last until the next perform() clears them.
 */
#include "platform/mail/CurlTransfer.h"

#include "platform/mail/MailError.h"

#include <curl/curl.h>

#include <mutex>

namespace platform::mail {

namespace {

// A retrieved message larger than this is refused rather than held in memory.
constexpr qsizetype kMaxBody = qsizetype(256) << 20;

// curl takes a return value other than the number of bytes offered as a failure, so a chunk is
// stored whole or refused. Body and replies each have their own limit, and exactly 268435456 bytes
// still pass.
size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    auto* out = static_cast<QByteArray*>(user);
    const size_t n = size * count;
    if (out->size() + qsizetype(n) > kMaxBody)
        return 0; // ends the transfer with a write error
    out->append(data, qsizetype(n));
    return n;
}

int stopWhenAsked(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool isImplicitTlsPort(int port)
{
    return port == 995 || port == 465;
}

CurlTransfer::CurlTransfer()
{
    initCurlOnce();
    curl_ = curl_easy_init();
    if (!curl_)
        throw MailError("Cannot start a mail connection: out of memory");
}

CurlTransfer::~CurlTransfer()
{
    // Ends the session politely (QUIT), which makes a POP3 server apply its deletions.
    curl_easy_cleanup(curl_);
}

void CurlTransfer::configure(const ServerSettings& s, bool requireTls)
{
    server_ = QStringLiteral("%1:%2").arg(s.host).arg(s.port);
    curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "pop3,pop3s,smtp,smtps");
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.isEmpty())
        curl_easy_setopt(curl_, CURLOPT_CAINFO, s.caFile.toLocal8Bit().constData());
    // On 995 and 465 the callers' URL scheme already asks for TLS. On other ports a password
    // forces CURLUSESSL_ALL even when requireTls is false.
    if (!isImplicitTlsPort(s.port))
        curl_easy_setopt(
            curl_, CURLOPT_USE_SSL,
            long(requireTls || !s.password.isEmpty() ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (!s.password.isEmpty()) {
        curl_easy_setopt(curl_, CURLOPT_USERNAME, s.user.toUtf8().constData());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, s.password.constData());
    }
    const long secs = long(s.timeout.count());
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, secs);
    // Less than 1 byte per second over secs ends the transfer, so a long message is not cut off
    // while data still flows.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, secs);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &body_);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &appendBody);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &replies_);
    // curl keeps only the raw pointer, so this member shares ownership of the flag for as long as
    // stopWhenAsked() may read it.
    stop_ = s.stop;
    if (stop_) {
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &stopWhenAsked);
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, stop_.get());
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
    }
}

void CurlTransfer::perform(const QString& what)
{
    replies_.clear();
    body_.clear();
    // curl may fail without writing a text, and an older one would then be reported. Left empty,
    // it makes curl_easy_strerror() supply the reason.
    error_[0] = 0;
    const CURLcode rc = curl_easy_perform(curl_);
    if (rc == CURLE_OK)
        return;
    QString reason = QString::fromUtf8(error_[0] ? error_ : curl_easy_strerror(rc));
    if (rc == CURLE_USE_SSL_FAILED)
        reason = QStringLiteral("the server offers no encrypted connection, so neither a "
                                "password nor a message is sent (%1)")
                     .arg(reason);
    throw MailError(QStringLiteral("%1 at %2 failed: %3").arg(what, server_, reason));
}

long CurlTransfer::newConnections() const
{
    long n = 0;
    curl_easy_getinfo(curl_, CURLINFO_NUM_CONNECTS, &n);
    return n;
}

} // namespace platform::mail
