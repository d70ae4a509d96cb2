#pragma once

// What the two services share: the key given at each Connect, the tokens (load, test,
// refresh, save, clear) and the sign-in in the system browser with PKCE and a loopback
// callback. A service adds its own calls on top.

#include "platform/cloud/CloudHttp.h"
#include "platform/cloud/CloudSettings.h"
#include "platform/cloud/LoopbackListener.h"
#include "platform/cloud/TokenStore.h"

#include <QImage>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace platform::cloud {

// Opens an address in the user's browser; false (with *error) when it could not.
using Opener = std::function<bool(const QUrl& address, QString* error)>;

struct OAuthConfig {
    QString service;      // name of the tokens in the secret store
    Endpoints endpoints;  // authorize and token addresses, API and content bases
    quint16 port = 0;     // loopback port of the callback
    QString callbackPath; // "/" or empty (the address then has no path)
    QStringList scopes;
    QList<std::pair<QString, QString>> extraAuthorize; // e.g. access_type=offline
};

// A picture fetched by address, decoded with the image layer's limits; or why there is none.
struct FetchedPicture {
    QImage image;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

class OAuthService : public QObject {
    Q_OBJECT
public:
    OAuthService(OAuthConfig config, const CloudSettings& settings,
                 platform::keychain::SecretStore& secrets, QObject* parent = nullptr);
    ~OAuthService() override;

    // Given at each Connect; the secret may be empty (PKCE needs none).
    void setKey(const QString& key, const QString& secret);
    const QString& key() const { return key_; }
    void setTokenFile(const QString& iniPath, const QString& section);
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // The callback address registered with the service.
    QString redirectUri() const;

    // Reads the stored tokens; true when there were any.
    bool LoadTokens();
    // True when the access token works (one cheap call of the service).
    bool TestTokens();
    // A new access token through the refresh grant; true on success (the new tokens are saved).
    bool RefreshAccess();
    // Starts a sign-in: listens on the loopback port, opens the browser at the sign-in page and
    // emits authorizeAddress; ReceivedAccessToken or signInFailed follows.
    void DoAuth();
    // Ends a sign-in in progress and frees its port; neither signal follows.
    void cancelAuth();
    bool signingIn() const;
    void SaveTokens();
    void ClearTokens();

    const Tokens& tokens() const { return tokens_; }
    // The reason the last call failed, for the user.
    const QString& lastError() const { return lastError_; }
    CloudHttp& http() { return http_; }
    const CloudSettings& settings() const { return settings_; }

    // The picture at a secure web address (no token is sent with it).
    FetchedPicture fetchPicture(const QUrl& address);

    // The sign-in page's address for this state and challenge (what DoAuth opens).
    QUrl authorizeUrl(const QByteArray& state, const QByteArray& challenge) const;

signals:
    void authorizeAddress(const QUrl& address);
    void ReceivedAccessToken();
    void signInFailed(const QString& reason);

protected:
    // The call TestTokens makes with the access token.
    virtual HttpResult testCall() = 0;
    // Remembers r's error as lastError(); returns r.ok().
    bool note(const HttpResult& r);
    void setError(const QString& e) { lastError_ = e; }

private:
    void onCallback(const CallbackResult& r);
    bool tokenGrant(const QUrlQuery& form);

    OAuthConfig config_;
    CloudSettings settings_;
    CloudHttp http_;
    TokenStore store_;
    QString key_, secret_;
    Tokens tokens_;
    QString lastError_;
    Opener opener_;
    LoopbackListener* listener_ = nullptr; // child while a sign-in waits
    QByteArray verifier_;
};

} // namespace platform::cloud
