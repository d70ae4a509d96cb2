/*
 * Drives the browser sign-in of the cloud services from the PKCE values, through the callback on a
 * local port, to tokens that work. The listener tests write raw HTTP requests to that port and
 * read the outcome from the finished signal. The sign-in tests let an opener record the address
 * instead of showing it, then hand it, as it is or altered, to a fake cloud. Outcomes arrive as
 * signals, so each spy is made before the step that can fire it. Where a signal may already have
 * come, the count is checked first, because QSignalSpy::wait() only notices new ones.
 */
#include "FakeCloud.h"

#include "platform/cloud/Dropbox.h"
#include "platform/cloud/GooglePhotos.h"
#include "platform/cloud/LoopbackListener.h"
#include "platform/cloud/Pkce.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace platform::cloud;
using qmtest::FakeCloud;

TEST(Pkce, ChallengeIsS256OfTheVerifier)
{
    // The worked example of the PKCE standard.
    EXPECT_EQ(challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    const QByteArray v = makeVerifier();
    // 43 is the shortest verifier the PKCE standard allows, and what 32 bytes give in base64url
    // without padding: 256 bits at 6 per character, rounded up.
    EXPECT_EQ(v.size(), 43);
    // A constant would pass the length check, so two calls are compared; the state gets the same
    // test.
    EXPECT_NE(v, makeVerifier());
    EXPECT_NE(makeState(), makeState());
}

namespace {

// Sends raw bytes to the listener (which runs in this thread) and returns what it answered;
// empty when nothing listens.
QByteArray sendRaw(quint16 port, const QByteArray& request)
{
    QTcpSocket s;
    QByteArray answer;
    // The nested loop lets the listener accept and answer in this same thread. A blocking wait on
    // the socket would keep it from ever running.
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::connected, [&] { s.write(request); });
    QObject::connect(&s, &QTcpSocket::readyRead, [&] { answer += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    // A refused connection never reaches disconnected, so the error has to end the loop too;
    // otherwise each call to a closed port would last the full ten seconds.
    QObject::connect(&s, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
    s.connectToHost(QHostAddress::LocalHost, port);
    bound.start(10000);
    loop.exec();
    // Picks up bytes still buffered when the loop was told to quit.
    answer += s.readAll();
    return answer;
}

CallbackResult listenOnce(const QByteArray& request, const QString& path = "/")
{
    const quint16 port = qmtest::freePort();
    // The listener's limit of 30000 is above the two waits of 10000 used here, so its time-out
    // cannot be mistaken for the answer to the request.
    LoopbackListener l(port, path, "st4te", 30000);
    QSignalSpy done(&l, &LoopbackListener::finished);
    QString error;
    EXPECT_TRUE(l.start(&error)) << error.toStdString();
    sendRaw(port, request);
    // The signal may already have fired inside sendRaw's loop; waiting then would run into the
    // time-out although the result is there.
    if (done.isEmpty()) {
        EXPECT_TRUE(done.wait(10000));
    }
    // With no signal, a result with an error is returned, so the case fails with a message instead
    // of calling first() on an empty list.
    return done.isEmpty() ? CallbackResult{{}, "no result"}
                          : done.first().first().value<CallbackResult>();
}

} // namespace

TEST(LoopbackListener, AcceptsOnlyTheRightPathAndState)
{
    struct Case {
        QByteArray request;
        QString code;
        QString errorPart;
    };
    // An empty errorPart marks a request that must succeed. Each refused request is wrong in a
    // chosen way: /evil and POST carry the right code and state, so only the path or the method
    // can be the cause. The 20000-character request has no state either, yet must be reported as
    // too long, so the length is judged before the state. The second case swaps the parameters and
    // expects %2F decoded to a slash.
    const Case cases[] = {
        {"GET /?code=abc&state=st4te HTTP/1.1\r\nHost: x\r\n\r\n", "abc", {}},
        {"GET /?state=st4te&code=a%2Fb HTTP/1.1\r\n\r\n", "a/b", {}},
        {"GET /?code=abc&state=other HTTP/1.1\r\n\r\n", {}, "wrong state"},
        {"GET /?code=abc HTTP/1.1\r\n\r\n", {}, "wrong state"},
        {"GET /evil?code=abc&state=st4te HTTP/1.1\r\n\r\n", {}, "unexpected address"},
        {"POST /?code=abc&state=st4te HTTP/1.1\r\n\r\n", {}, "not a browser request"},
        {"GET /?state=st4te HTTP/1.1\r\n\r\n", {}, "holds no code"},
        {"GET /?error=access_denied&state=st4te HTTP/1.1\r\n\r\n", {}, "access_denied"},
        {"GET /?code=" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n", {}, "too long"},
    };
    for (const Case& c : cases) {
        const CallbackResult r = listenOnce(c.request);
        // Refused cases are compared too: their code must be empty, so a rejected callback hands
        // nothing on. Only 60 characters are printed to keep the oversized request out of the
        // message.
        EXPECT_EQ(r.code, c.code) << c.request.left(60).toStdString();
        if (c.errorPart.isEmpty()) {
            EXPECT_TRUE(r.ok()) << r.error.toStdString();
        } else {
            EXPECT_TRUE(r.error.contains(c.errorPart)) << r.error.toStdString();
        }
    }
}

TEST(LoopbackListener, TakesOneRequestThenFreesThePort)
{
    const quint16 port = qmtest::freePort();
    LoopbackListener l(port, "/", "s", 30000);
    QSignalSpy done(&l, &LoopbackListener::finished);
    QString error;
    ASSERT_TRUE(l.start(&error));
    const QByteArray answer = sendRaw(port, "GET /?code=c&state=s HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("signed in"));
    ASSERT_TRUE(done.count() == 1 || done.wait(10000));
    // A second request finds nobody listening, and a new listener can take the port.
    EXPECT_TRUE(sendRaw(port, "GET /?code=d&state=s HTTP/1.1\r\n\r\n").isEmpty());
    // Listening on the same port succeeds only if the first listener has really let go of it.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port));
    EXPECT_EQ(done.count(), 1);
}

TEST(LoopbackListener, PortInUseAndTimeOutEndTheSignIn)
{
    QTcpServer squatter;
    // Port 0 lets the system choose a free port, which the squatter then holds for the rest of the
    // test.
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    LoopbackListener busy(squatter.serverPort(), "/", "s", 30000);
    QString error;
    EXPECT_FALSE(busy.start(&error));
    // The message must name the port, as that is what tells the user which address is taken.
    EXPECT_TRUE(error.contains(QString::number(squatter.serverPort()))) << error.toStdString();

    LoopbackListener idle(qmtest::freePort(), "/", "s", 50);
    QSignalSpy done(&idle, &LoopbackListener::finished);
    ASSERT_TRUE(idle.start(&error));
    // No event loop runs between start() and this wait, so the short time-out cannot fire too
    // early to be seen.
    ASSERT_TRUE(done.wait(10000));
    EXPECT_TRUE(done.first().first().value<CallbackResult>().error.contains("timed out"));
    EXPECT_FALSE(idle.listening());
}

namespace {

// Plays the browser for a service: the opener stores the address and reports success without
// visiting it. The opener captures this object's address, so the object must stay in place for as
// long as the service may start a sign-in.
struct SignIn {
    explicit SignIn(OAuthService& s) : service(s)
    {
        service.setOpener([this](const QUrl& u, QString*) {
            opened = u;
            return true;
        });
    }
    OAuthService& service;
    QUrl opened;
};

} // namespace

TEST(SignIn, GoogleCodeExchangeWithPkceGivesTokensThatWork)
{
    FakeCloud cloud;
    ASSERT_NE(cloud.port(), 0);
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    g.setKey("test-client", "test-secret");
    SignIn browser(g);
    QSignalSpy got(&g, &OAuthService::ReceivedAccessToken);
    QSignalSpy failed(&g, &OAuthService::signInFailed);
    // The opener runs before DoAuth() returns, so the address can be read at once while the
    // listener waits for the callback.
    g.DoAuth();
    const QUrlQuery q(browser.opened);
    EXPECT_EQ(q.queryItemValue("code_challenge_method"), "S256");
    EXPECT_EQ(q.queryItemValue("access_type"), "offline");
    // Decoded fully because the address holds colons and slashes that may be percent-encoded
    // inside a query.
    EXPECT_EQ(q.queryItemValue("redirect_uri", QUrl::FullyDecoded), g.redirectUri());
    const QString scope = q.queryItemValue("scope", QUrl::FullyDecoded);
    EXPECT_TRUE(scope.contains("photoslibrary.appendonly"));
    EXPECT_TRUE(scope.contains("photoslibrary.readonly.appcreateddata"));
    EXPECT_FALSE(scope.contains("gmail"));
    EXPECT_EQ(cloud.browse(browser.opened), 200);
    // The code is exchanged for tokens after the callback, so they may arrive only after the
    // browser has its page.
    ASSERT_TRUE(got.count() == 1 || got.wait(10000)) << g.lastError().toStdString();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(g.tokens().access.isEmpty());
    EXPECT_FALSE(g.tokens().refresh.isEmpty());
    EXPECT_TRUE(g.TestTokens());
    EXPECT_FALSE(g.signingIn());
}

TEST(SignIn, RegisteredAddressesAreTheServicesOwn)
{
    qmtest::MemorySecrets secrets;
    const CloudSettings defaults;
    // Redirect addresses are matched as plain strings, so the trailing slash here and its absence
    // for Dropbox both matter.
    EXPECT_EQ(GooglePhotos(defaults, secrets).redirectUri(), "http://127.0.0.1:8888/");
    EXPECT_EQ(Dropbox(defaults, secrets).redirectUri(), "http://127.0.0.1:8887");
    Dropbox d(defaults, secrets);
    d.setKey("k", {});
    const QUrlQuery q(d.authorizeUrl("s", "c"));
    // Dropbox has its own parameter name for offline access; Google's is access_type.
    EXPECT_EQ(q.queryItemValue("token_access_type"), "offline");
    EXPECT_FALSE(q.hasQueryItem("scope"));
}

TEST(SignIn, AChallengeThatIsNotOursIsRefusedAtTheTokenEndpoint)
{
    FakeCloud cloud;
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    d.setKey("test-client", {});
    SignIn browser(d);
    QSignalSpy failed(&d, &OAuthService::signInFailed);
    d.DoAuth();
    // Someone else's sign-in page: the code is bound to another verifier.
    QUrl forged = browser.opened;
    QUrlQuery q(forged);
    // addQueryItem() appends and does not replace, so the old challenge must go first. The state
    // stays untouched, which lets the callback through and leaves the refusal to the token
    // endpoint.
    q.removeQueryItem("code_challenge");
    q.addQueryItem("code_challenge", QString::fromLatin1(challengeFor(makeVerifier())));
    forged.setQuery(q);
    cloud.browse(forged);
    ASSERT_TRUE(failed.count() == 1 || failed.wait(10000));
    EXPECT_TRUE(failed.first().first().toString().contains("Wrong code verifier"));
    EXPECT_TRUE(d.tokens().empty());
}

// One service object goes through three endings in turn, which also shows that a failed sign-in
// leaves it ready for the next. The failure count runs on across them: 1 after the wrong state, 2
// after the taken port, and still 2 after the cancel.
TEST(SignIn, WrongStatePortInUseAndCancelEndTheSignIn)
{
    FakeCloud cloud;
    qmtest::MemorySecrets secrets;
    GooglePhotos g(cloud.settings(), secrets);
    g.setKey("test-client", "test-secret");
    SignIn browser(g);
    QSignalSpy failed(&g, &OAuthService::signInFailed);
    g.DoAuth();
    // Gets the callback address without visiting it, so the state can be swapped before the
    // listener sees it.
    QUrl back = cloud.redirectOf(browser.opened);
    QUrlQuery q(back);
    q.removeQueryItem("state");
    q.addQueryItem("state", "forged");
    back.setQuery(q);
    EXPECT_EQ(FakeCloud::visit(back), 400);
    ASSERT_TRUE(failed.count() == 1 || failed.wait(10000));
    EXPECT_TRUE(failed.first().first().toString().contains("wrong state"));
    EXPECT_TRUE(g.tokens().empty());

    // The port taken by another program.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, cloud.settings().googlePort));
    g.DoAuth();
    // There is no wait here: a port that cannot be opened must be reported before DoAuth()
    // returns.
    ASSERT_EQ(failed.count(), 2);
    EXPECT_TRUE(failed.last().first().toString().contains("port"));
    squatter.close();

    // Cancelled: the port is free again and nothing follows.
    g.DoAuth();
    EXPECT_TRUE(g.signingIn());
    g.cancelAuth();
    QTcpServer after;
    // Listening right after cancelAuth() requires the port to be released within that call, not
    // later from the event loop.
    EXPECT_TRUE(after.listen(QHostAddress::LocalHost, cloud.settings().googlePort));
    EXPECT_EQ(failed.count(), 2);
}

TEST(SignIn, ACertificateForAnotherNameIsRefused)
{
    FakeCloud cloud({}, "other");
    ASSERT_NE(cloud.port(), 0);
    qmtest::MemorySecrets secrets;
    Dropbox d(cloud.settings(), secrets);
    d.setKey("test-client", {});
    qint64 used = 0, allocated = 0;
    // The name mismatch breaks the TLS handshake before a request is sent, so the error must speak
    // of an unreachable service, not of a refused token.
    EXPECT_FALSE(d.GetDriveInfo(used, allocated));
    EXPECT_TRUE(d.lastError().contains("could not be reached")) << d.lastError().toStdString();
}

TEST(SignIn, ExpiredAccessIsRenewedWithTheRefreshToken)
{
    FakeCloud cloud;
    qmtest::MemorySecrets secrets;
    qmtest::DataFolder data;
    GooglePhotos g(cloud.settings(), secrets);
    g.setKey("test-client", "test-secret");
    g.setTokenFile(data.file("googlephotos.ini"), "tokens");
    SignIn browser(g);
    QSignalSpy got(&g, &OAuthService::ReceivedAccessToken);
    g.DoAuth();
    cloud.browse(browser.opened);
    ASSERT_TRUE(got.count() == 1 || got.wait(10000));
    g.SaveTokens();
    const QString oldAccess = g.tokens().access;
    // Expired only after saving, so the stored access token is stale while the refresh token still
    // works.
    cloud.expireAccess();

    // A second object with the same secrets and file acts as the program after a restart.
    GooglePhotos again(cloud.settings(), secrets);
    again.setKey("test-client", "test-secret");
    again.setTokenFile(data.file("googlephotos.ini"), "tokens");
    ASSERT_TRUE(again.LoadTokens());
    EXPECT_FALSE(again.TestTokens());
    ASSERT_TRUE(again.RefreshAccess()) << again.lastError().toStdString();
    EXPECT_TRUE(again.TestTokens());
    EXPECT_NE(again.tokens().access, oldAccess);
    // Exactly one refresh was made, so TestTokens() only reported the stale token and did not
    // renew it by itself.
    EXPECT_EQ(cloud.state()["grants"].toObject()["refresh_token"].toInt(), 1);
    // The new access token was kept; the marker file holds none.
    GooglePhotos third(cloud.settings(), secrets);
    // No SaveTokens() was called after the renewal, so this load finds a working token only if
    // RefreshAccess() stored it. No key is set, as loading and testing do not need one.
    third.setTokenFile(data.file("googlephotos.ini"), "tokens");
    ASSERT_TRUE(third.LoadTokens());
    EXPECT_TRUE(third.TestTokens());
    EXPECT_FALSE(qmtest::readAll(data.file("googlephotos.ini")).contains("access-"));
}
