#pragma once

// The fake Google Photos and Dropbox server (fake_cloud.py) for tests: started with a seed,
// reached over HTTPS with a test CA; the test plays the browser. What it is sent is kept in
// this object's temporary folder, which goes with it even though the server is killed.

#include "platform/cloud/CloudHttp.h"
#include "platform/cloud/CloudSettings.h"
#include "platform/keychain/SecretStore.h"
#include "support/EndWithTest.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <map>
#include <memory>

namespace qmtest {

// A free loopback port, so tests running side by side never meet on 8888.
inline quint16 freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// The test CA and its certificates, made once per test program.
inline const QString& certFolder()
{
    static QTemporaryDir dir;
    static bool made =
        runProgram(sourceDir() + "/tests/platform/cloud/make_certs.sh", {dir.path()}) == 0;
    static QString path = made ? dir.path() : QString();
    return path;
}

class FakeCloud {
public:
    // cert: "server" (for 127.0.0.1) or "other" (for another name).
    explicit FakeCloud(const QJsonObject& seed = {}, const QString& cert = "server")
    {
        seedFile_ = folder_.write("seed.json", QJsonDocument(seed).toJson());
        const QString certs = certFolder();
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        endWithTest(proc_);
        proc_.start("python3", {sourceDir() + "/tests/platform/cloud/fake_cloud.py", "--cert",
                                certs + "/" + cert + ".pem", "--key", certs + "/" + cert + ".key",
                                "--config", seedFile_, "--data", folder_.file("uploads")});
        if (!proc_.waitForStarted(30000))
            return;
        QByteArray line;
        while (!line.contains('\n') && proc_.waitForReadyRead(60000))
            line += proc_.readAllStandardOutput();
        if (line.startsWith("PORT "))
            port_ = static_cast<quint16>(line.mid(5).trimmed().toInt());
    }
    ~FakeCloud()
    {
        proc_.kill();
        proc_.waitForFinished(10000);
    }

    quint16 port() const { return port_; }
    QString base() const { return QString("https://127.0.0.1:%1").arg(port_); }
    QString caFile() const { return certFolder() + "/ca.pem"; }

    // Settings pointing both services at this server, with free loopback ports.
    platform::cloud::CloudSettings settings() const
    {
        platform::cloud::CloudSettings s;
        s.GooglePhotosClientId = s.DropBoxAppKey = "test-client";
        s.GooglePhotosClientSecret = "test-secret";
        s.google = {QUrl(base() + "/o/oauth2/v2/authorize"), QUrl(base() + "/google/token"),
                    QUrl(base() + "/"), QUrl(base() + "/")};
        s.dropbox = {QUrl(base() + "/oauth2/authorize"), QUrl(base() + "/oauth2/token"),
                     QUrl(base() + "/2/"), QUrl(base() + "/content/2/")};
        s.caBundle = caFile();
        s.timeoutMs = 30000;
        s.signInTimeoutMs = 30000;
        s.googlePort = googlePort_;
        s.dropboxPort = dropboxPort_;
        return s;
    }

    // The server's state as JSON (albums, media, dropbox, grants).
    QJsonObject state() const { return call("GET", "/_control/state"); }
    // Makes every access token invalid (as if expired); refresh tokens still work.
    void expireAccess() const { call("POST", "/_control/expire"); }

    // Plays the browser: visits the sign-in address (the server agrees at once) and follows
    // its answer to the loopback callback. Returns the callback's HTTP status (0: no answer).
    int browse(const QUrl& authorize) const
    {
        const QUrl back = redirectOf(authorize);
        return back.isValid() ? visit(back) : 0;
    }
    // The address the server sends the browser back to.
    QUrl redirectOf(const QUrl& authorize) const
    {
        platform::cloud::CloudHttp http(settings());
        QNetworkRequest req = http.request(authorize);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
        QNetworkAccessManager m;
        std::unique_ptr<QNetworkReply> r(m.get(req));
        waitFor(r.get());
        return QUrl(QString::fromUtf8(r->rawHeader("Location")));
    }
    // A plain GET to a loopback address; its HTTP status (0 when nothing answered).
    static int visit(const QUrl& url)
    {
        QNetworkAccessManager m;
        std::unique_ptr<QNetworkReply> r(m.get(QNetworkRequest(url)));
        waitFor(r.get());
        return r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

private:
    static void waitFor(QNetworkReply* r)
    {
        QEventLoop loop;
        QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!r->isFinished())
            loop.exec();
    }
    QJsonObject call(const char* verb, const QString& path) const
    {
        platform::cloud::CloudHttp http(settings());
        const QNetworkRequest req = http.request(QUrl(base() + path));
        const auto r = QByteArray(verb) == "GET" ? http.get(req) : http.post(req, "{}");
        return QJsonDocument::fromJson(r.body).object();
    }

    DataFolder folder_;
    QString seedFile_;
    QProcess proc_;
    quint16 port_ = 0;
    quint16 googlePort_ = freePort(), dropboxPort_ = freePort();
};

// Secrets in memory: the credential store at the edge of the tests that are not about it.
class MemorySecrets : public platform::keychain::SecretStore {
public:
    std::optional<QByteArray> lookup(const platform::keychain::Attributes& a) override
    {
        auto it = map.find(key(a));
        return it == map.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
    void store(const QString&, const platform::keychain::Attributes& a,
               const QByteArray& secret) override
    {
        map[key(a)] = secret;
    }
    bool remove(const platform::keychain::Attributes& a) override { return map.erase(key(a)) > 0; }
    QString where() const override { return "memory"; }
    std::map<QString, QByteArray> map;

private:
    static QString key(const platform::keychain::Attributes& a)
    {
        QString k;
        for (auto it = a.begin(); it != a.end(); ++it)
            k += it.key() + "=" + it.value() + ";";
        return k;
    }
};

} // namespace qmtest
