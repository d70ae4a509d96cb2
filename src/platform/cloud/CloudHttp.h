#pragma once

// Requests to the cloud services, each waited for without taking user input: the window keeps
// painting but no click lands while a call is on its way. TLS is always verified, against the
// system's authorities and the settings' bundle.

#include "platform/cloud/CloudSettings.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace platform::cloud {

class BodyTransfer;

struct HttpResult {
    int status = 0;
    QByteArray body;
    // Empty on success; otherwise the network's or the service's reason, as plain text.
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Bytes done and bytes in all (-1 when unknown).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Largest answer kept in memory (listings, pictures); a larger one fails with a clear error.
inline constexpr qint64 kMaxAnswerBytes = 256LL << 20;

class CloudHttp {
public:
    explicit CloudHttp(const CloudSettings& settings);
    ~CloudHttp();
    CloudHttp(const CloudHttp&) = delete;
    CloudHttp& operator=(const CloudHttp&) = delete;

    // A request to url with the user-agent, the time-out and the trusted authorities set;
    // bearer, when given, goes in the Authorization header.
    QNetworkRequest request(const QUrl& url, const QString& bearer = {}) const;

    HttpResult get(const QNetworkRequest& req, qint64 cap = kMaxAnswerBytes);
    HttpResult post(const QNetworkRequest& req, const QByteArray& body,
                    qint64 cap = kMaxAnswerBytes);
    // Sends length bytes of body from its position on (all that is left when negative), read
    // as they go, never held whole in memory.
    HttpResult postStream(const QNetworkRequest& req, QIODevice* body, const Progress& progress,
                          qint64 length = -1);
    // POSTs nothing and writes the answer's body into sink as it arrives; a failed write ends
    // the call.
    HttpResult downloadTo(const QNetworkRequest& req, QIODevice* sink, const Progress& progress);

    // Why the settings' certificate bundle could not be used; empty when it could.
    const QString& setupError() const { return setupError_; }

private:
    HttpResult wait(QNetworkReply* reply, qint64 cap);

    CloudSettings settings_;
    QList<QSslCertificate> extraCas_;
    QString setupError_;
    QNetworkAccessManager manager_;
    // File bodies go through libcurl (see BodyTransfer.h).
    std::unique_ptr<BodyTransfer> bodies_;
};

// The service's own reason in an error answer (Dropbox "error_summary", Google
// "error.message", OAuth "error_description" or "error"), else "HTTP <status>".
QString serviceError(int status, const QByteArray& body);

} // namespace platform::cloud
