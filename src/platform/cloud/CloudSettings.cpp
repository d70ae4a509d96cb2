/*
 * Reads the cloud settings from an INI file into a CloudSettings. cloudSettingsPath() picks the
 * file and loadCloudSettings() reads it, with readEndpoints() called once per service. A missing
 * file or key is not an error: addresses, time-outs and ports then keep the defaults of
 * CloudSettings, while the client names, secrets and bundle path become empty.
 */
#include "platform/cloud/CloudSettings.h"

#include "platform/keychain/KeyFileStore.h"

#include <QSettings>

namespace platform::cloud {

QString cloudSettingsPath()
{
    const QString env = qEnvironmentVariable("QM_CLOUD_SETTINGS");
    if (!env.isEmpty())
        return env;
    return platform::keychain::userConfigFolder() + QStringLiteral("/cloud.ini");
}

namespace {

void readEndpoints(const QSettings& s, const QString& prefix, Endpoints& e)
{
    // Each key follows the service's prefix, as in GoogleTokenUrl, and is paired with the member
    // it replaces; a blank value leaves that member alone.
    const std::pair<const char*, QUrl*> urls[] = {{"AuthorizeUrl", &e.authorize},
                                                  {"TokenUrl", &e.token},
                                                  {"ApiUrl", &e.api},
                                                  {"ContentUrl", &e.content}};
    for (const auto& [key, url] : urls) {
        const QString v = s.value(prefix + QLatin1String(key)).toString().trimmed();
        if (!v.isEmpty())
            *url = QUrl(v.endsWith(QLatin1Char('/')) || key[0] == 'A' || key[0] == 'T'
                            ? v
                            : v + QLatin1Char('/'));
    }
}

} // namespace

CloudSettings loadCloudSettings(const QString& path)
{
    CloudSettings c;
    const QSettings s(path, QSettings::IniFormat);
    c.GooglePhotosClientId = s.value("GooglePhotosClientId").toString().trimmed();
    c.GooglePhotosClientSecret = s.value("GooglePhotosClientSecret").toString().trimmed();
    c.DropBoxAppKey = s.value("DropBoxAppKey").toString().trimmed();
    c.DropBoxAppSecret = s.value("DropBoxAppSecret").toString().trimmed();
    readEndpoints(s, QStringLiteral("Google"), c.google);
    readEndpoints(s, QStringLiteral("DropBox"), c.dropbox);
    c.caBundle = s.value("CaBundle").toString().trimmed();
    // toInt() gives 0 for a missing or unreadable value, so the test keeps the default in those
    // cases too; 30 becomes 30000 ms.
    if (const int t = s.value("TimeoutSeconds").toInt(); t > 0)
        c.timeoutMs = t * 1000;
    if (const int t = s.value("SignInTimeoutSeconds").toInt(); t > 0)
        c.signInTimeoutMs = t * 1000;
    // The upper bound keeps the cast exact: 65536 would wrap to 0 in a quint16.
    if (const int p = s.value("GooglePort").toInt(); p > 0 && p < 65536)
        c.googlePort = static_cast<quint16>(p);
    if (const int p = s.value("DropBoxPort").toInt(); p > 0 && p < 65536)
        c.dropboxPort = static_cast<quint16>(p);
    return c;
}

} // namespace platform::cloud
