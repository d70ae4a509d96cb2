/*
 * Signs the user in through the system browser and keeps the resulting tokens usable. DoAuth makes
 * a fresh verifier and state, starts a listener on the loopback port and hands the sign-in address
 * to the opener. The browser's return reaches onCallback, which trades the code for tokens through
 * tokenGrant, the same path RefreshAccess uses. tokens_ is the working copy and store_ the lasting
 * one; a new sign-in reaches the store only when SaveTokens is called. Failures leave their text
 * in lastError_.
 */
#include "platform/cloud/OAuthService.h"

#include "platform/cloud/Log.h"
#include "platform/cloud/Pkce.h"
#include "platform/image/ImageFile.h"
#include "platform/keychain/SecretStore.h"
#include "platform/os/OpenExternal.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace platform::cloud {

// The service name is read from config_ because the parameter has already been moved from; this
// needs config_ to stay declared before store_.
OAuthService::OAuthService(OAuthConfig config, const CloudSettings& settings,
                           platform::keychain::SecretStore& secrets, QObject* parent)
    : QObject(parent), config_(std::move(config)), settings_(settings), http_(settings),
      store_(secrets, config_.service)
{
    opener_ = [](const QUrl& address, QString* error) {
        return platform::os::openExternal(address.toString(QUrl::FullyEncoded), error);
    };
}

OAuthService::~OAuthService()
{
    // The object may go away in the middle of a sign-in, with the verifier still in memory.
    platform::keychain::wipe(verifier_);
}

void OAuthService::setKey(const QString& key, const QString& secret)
{
    key_ = key;
    secret_ = secret;
}

void OAuthService::setTokenFile(const QString& iniPath, const QString& section)
{
    store_.setFile(iniPath, section);
}

QString OAuthService::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(config_.port).arg(config_.callbackPath);
}

bool OAuthService::note(const HttpResult& r)
{
    // Copied on success too: RefreshAccess counts on a good result leaving lastError_ empty.
    lastError_ = r.error;
    return r.ok();
}

bool OAuthService::LoadTokens()
{
    lastError_.clear();
    try {
        tokens_ = store_.load();
    } catch (const std::exception& e) {
        lastError_ = QString::fromUtf8(e.what());
        // After a false return, an empty lastError_ means nothing was stored, while a text means
        // the store failed.
        tokens_ = {};
    }
    return !tokens_.empty();
}

bool OAuthService::TestTokens()
{
    if (tokens_.access.isEmpty())
        return false;
    return note(testCall());
}

bool OAuthService::tokenGrant(const QUrlQuery& form)
{
    QNetworkRequest req = http_.request(config_.endpoints.token);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    const HttpResult r = http_.post(req, form.toString(QUrl::FullyEncoded).toUtf8(), 1 << 20);
    if (!note(r))
        return false;
    // A body that is not a JSON object parses to an empty one and so ends in the missing-token
    // error below.
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    const QString access = o.value("access_token").toString();
    if (access.isEmpty()) {
        lastError_ = QStringLiteral("The service's token answer holds no access token.");
        return false;
    }
    tokens_.access = access;
    // A refresh answer may leave out the refresh token, and the old one then stays in use: A1 and
    // R1 with an answer of only A2 become A2 and R1.
    if (o.value("refresh_token").isString())
        tokens_.refresh = o.value("refresh_token").toString();
    return true;
}

bool OAuthService::RefreshAccess()
{
    if (tokens_.refresh.isEmpty())
        return false;
    QUrlQuery form;
    form.addQueryItem("grant_type", "refresh_token");
    form.addQueryItem("refresh_token", tokens_.refresh);
    form.addQueryItem("client_id", key_);
    if (!secret_.isEmpty())
        form.addQueryItem("client_secret", secret_);
    if (!tokenGrant(form))
        return false;
    SaveTokens();
    // SaveTokens reports only through lastError_, which tokenGrant left empty. When saving fails
    // this returns false although tokens_ already holds the new access token.
    return lastError_.isEmpty();
}

QUrl OAuthService::authorizeUrl(const QByteArray& state, const QByteArray& challenge) const
{
    QUrl url = config_.endpoints.authorize;
    // Starts from the endpoint's own query, because setQuery below replaces the whole of it.
    QUrlQuery q(url);
    q.addQueryItem("response_type", "code");
    q.addQueryItem("client_id", key_);
    q.addQueryItem("redirect_uri", redirectUri());
    if (!config_.scopes.isEmpty())
        q.addQueryItem("scope", config_.scopes.join(QLatin1Char(' ')));
    q.addQueryItem("state", QString::fromLatin1(state));
    q.addQueryItem("code_challenge", QString::fromLatin1(challenge));
    q.addQueryItem("code_challenge_method", "S256");
    for (const auto& [name, value] : config_.extraAuthorize)
        q.addQueryItem(name, value);
    url.setQuery(q);
    return url;
}

void OAuthService::DoAuth()
{
    // An earlier sign-in must give up the port before a new listener can take it.
    cancelAuth();
    lastError_.clear();
    platform::keychain::wipe(verifier_);
    verifier_ = makeVerifier();
    const QByteArray state = makeState();
    listener_ = new LoopbackListener(config_.port, config_.callbackPath, state,
                                     settings_.signInTimeoutMs, this);
    // Queued, so onCallback runs from the event loop and not inside the listener's own emit. A
    // result can therefore still be waiting when cancelAuth runs.
    connect(listener_, &LoopbackListener::finished, this, &OAuthService::onCallback,
            Qt::QueuedConnection);
    QString error;
    if (!listener_->start(&error)) {
        delete listener_;
        listener_ = nullptr;
        lastError_ = error;
        emit signInFailed(error);
        return;
    }
    const QUrl address = authorizeUrl(state, challengeFor(verifier_));
    emit authorizeAddress(address);
    // A browser that does not open is not a failed sign-in: the address has been emitted, and the
    // listener goes on waiting for someone to open it by hand.
    if (opener_ && !opener_(address, &error))
        qCInfo(lcCloud) << "the browser could not be opened:" << error;
}

void OAuthService::cancelAuth()
{
    if (listener_) {
        // deleteLater acts only once the event loop runs again, so the listener is stopped here
        // first. Clearing the pointer makes onCallback drop a result already queued.
        listener_->cancel();
        listener_->deleteLater();
        listener_ = nullptr;
    }
}

bool OAuthService::signingIn() const
{
    return listener_ && listener_->listening();
}

void OAuthService::onCallback(const CallbackResult& r)
{
    // A result queued before a cancel belongs to a sign-in that no longer exists.
    if (!listener_ || sender() != listener_)
        return;
    {
        // Cleared before any signal goes out, so a handler sees signingIn() as false and may call
        // DoAuth again.
        listener_->deleteLater();
        listener_ = nullptr;
    }
    if (!r.ok()) {
        lastError_ = r.error;
        emit signInFailed(r.error);
        return;
    }
    QUrlQuery form;
    form.addQueryItem("grant_type", "authorization_code");
    form.addQueryItem("code", r.code);
    // Must equal the address sent in authorizeUrl, or the service refuses the code; both come from
    // redirectUri().
    form.addQueryItem("redirect_uri", redirectUri());
    form.addQueryItem("client_id", key_);
    form.addQueryItem("code_verifier", QString::fromLatin1(verifier_));
    if (!secret_.isEmpty())
        form.addQueryItem("client_secret", secret_);
    const bool ok = tokenGrant(form);
    platform::keychain::wipe(verifier_);
    verifier_.clear();
    if (!ok) {
        emit signInFailed(lastError_);
        return;
    }
    // Unlike RefreshAccess, nothing has been saved at this point.
    emit ReceivedAccessToken();
}

void OAuthService::SaveTokens()
{
    try {
        store_.save(tokens_);
    } catch (const std::exception& e) {
        lastError_ = QStringLiteral("The sign-in could not be kept: %1").arg(e.what());
    }
}

void OAuthService::ClearTokens()
{
    // Memory is emptied first, so the tokens are gone from here even when the store throws.
    tokens_ = {};
    try {
        store_.clear();
    } catch (const std::exception& e) {
        lastError_ = QStringLiteral("The stored sign-in could not be removed: %1").arg(e.what());
    }
}

FetchedPicture OAuthService::fetchPicture(const QUrl& address)
{
    if (!address.isValid() || address.scheme() != QLatin1String("https"))
        return {{}, QStringLiteral("The picture's address is not a secure web address.")};
    // Picture addresses need no sign-in; the token stays with the API.
    const HttpResult r = http().get(http().request(address));
    if (!note(r))
        return {{}, r.error};
    // A decoding error goes only into the returned picture; a failed download also sets
    // lastError_.
    platform::image::ImageResult d = platform::image::decodeBytes(r.body);
    if (!d.ok())
        return {{}, d.error};
    return {std::move(d.image), {}};
}

} // namespace platform::cloud
