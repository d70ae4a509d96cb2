/*
 * Builds requests and turns each answer into an HttpResult, along two routes. get() and post() use
 * Qt Network and gather the body in wait(); postStream() and downloadTo() fill a BodyCall and
 * leave the transfer to BodyTransfer. A certificate bundle that cannot be used does not throw: the
 * constructor stores setupError_, and these four calls return it with status 0 without going to
 * the network.
 */
#include "platform/cloud/CloudHttp.h"

#include "platform/cloud/BodyTransfer.h"
#include "platform/cloud/Log.h"
#include "platform/os/SignalByName.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace platform::cloud {

// The fields are tried in a fixed order: {"error":"invalid_grant","error_description":"Token
// expired"} gives "Token expired", as the description comes before the bare code. A body that is
// not a JSON object yields an empty object, so only the status is reported.
QString serviceError(int status, const QByteArray& body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QString text;
    if (o.value("error_summary").isString())
        text = o.value("error_summary").toString();
    else if (o.value("error").isObject())
        text = o.value("error").toObject().value("message").toString();
    else if (o.value("error_description").isString())
        text = o.value("error_description").toString();
    else if (o.value("error").isString())
        text = o.value("error").toString();
    text = text.trimmed().left(500);
    if (text.isEmpty())
        return QStringLiteral("The service answered HTTP %1.").arg(status);
    // The service's text is inserted last, so a %1 inside it is not taken for a placeholder.
    return QStringLiteral("The service answered HTTP %1: %2").arg(status).arg(text);
}

CloudHttp::CloudHttp(const CloudSettings& settings)
    : settings_(settings), bodies_(std::make_unique<BodyTransfer>(settings))
{
    if (!settings_.caBundle.isEmpty()) {
        QFile f(settings_.caBundle);
        if (!f.open(QIODevice::ReadOnly))
            setupError_ = QStringLiteral("Cannot read the certificate bundle \"%1\": %2")
                              .arg(settings_.caBundle, f.errorString());
        else
            extraCas_ = QSslCertificate::fromData(f.read(4 << 20), QSsl::Pem);
        if (setupError_.isEmpty() && extraCas_.isEmpty())
            setupError_ = QStringLiteral("The certificate bundle \"%1\" holds no certificate.")
                              .arg(settings_.caBundle);
    }
}

CloudHttp::~CloudHttp() = default;

QNetworkRequest CloudHttp::request(const QUrl& url, const QString& bearer) const
{
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    req.setTransferTimeout(settings_.timeoutMs);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCas_.isEmpty())
        ssl.addCaCertificates(extraCas_);
    req.setSslConfiguration(ssl);
    if (!bearer.isEmpty())
        req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    return req;
}

HttpResult CloudHttp::get(const QNetworkRequest& req, qint64 cap)
{
    if (!setupError_.isEmpty())
        return {0, {}, setupError_};
    return wait(manager_.get(req), cap);
}

HttpResult CloudHttp::post(const QNetworkRequest& req, const QByteArray& body, qint64 cap)
{
    if (!setupError_.isEmpty())
        return {0, {}, setupError_};
    return wait(manager_.post(req, body), cap);
}

HttpResult CloudHttp::postStream(const QNetworkRequest& req, QIODevice* body,
                                 const Progress& progress, qint64 length)
{
    if (!setupError_.isEmpty())
        return {0, {}, setupError_};
    BodyCall call;
    // BodyTransfer::run() uses only the URL and the raw headers of req and sets time-out,
    // redirects and TLS itself; a change to these in request() needs a matching one there.
    call.request = req;
    call.upload = body;
    // From position 200 of a 1000-byte file, a negative length sends 800 bytes.
    call.uploadLength = length < 0 ? body->size() - body->pos() : length;
    call.up = progress;
    return bodies_->run(call);
}

HttpResult CloudHttp::downloadTo(const QNetworkRequest& req, QIODevice* sink,
                                 const Progress& progress)
{
    if (!setupError_.isEmpty())
        return {0, {}, setupError_};
    BodyCall call;
    call.request = req;
    call.sink = sink;
    call.cap = 1 << 20; // an error's answer
    call.down = progress;
    return bodies_->run(call);
}

// Takes ownership of reply, which is deleted at the end, once its status, error and URL have been
// read.
HttpResult CloudHttp::wait(QNetworkReply* reply, qint64 cap)
{
    HttpResult r;
    QString failure;
    QEventLoop loop;
    platform::os::connectByName(reply, "finished()", &loop, [&loop] { loop.quit(); });
    QObject::connect(reply, &QIODevice::readyRead, &loop, [&] {
        // Checked before reading, so the piece that would pass the cap is not copied into the
        // body. abort() makes the reply finish, which ends the loop.
        if (r.body.size() + reply->bytesAvailable() > cap) {
            failure = QStringLiteral("The service's answer is larger than %1 MB.").arg(cap >> 20);
            reply->abort();
            return;
        }
        r.body += reply->readAll();
    });
    // A reply already finished has sent its signal, and the loop would wait for it forever.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // What is left after the last readyRead.
    if (failure.isEmpty() && reply->bytesAvailable() > 0)
        r.body += reply->readAll();
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Order matters: abort() also sets a network error, and Qt reports one for a status such as
    // 404, so the size failure and the service's own text are tried before errorString(). A
    // connection that breaks after a 200 still reaches the network branch.
    if (!failure.isEmpty()) {
        r.error = failure;
    } else if (r.status >= 400) {
        r.error = serviceError(r.status, r.body);
    } else if (reply->error() != QNetworkReply::NoError) {
        r.error = QStringLiteral("The service could not be reached: %1").arg(reply->errorString());
    } else if (r.status < 200 || r.status >= 300) {
        r.error = serviceError(r.status, r.body);
    }
    if (!r.ok())
        qCInfo(lcCloud) << "request to" << reply->url().host() << "failed:" << r.status;
    delete reply;
    return r;
}

} // namespace platform::cloud
