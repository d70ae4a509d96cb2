/*
 * Keeps one service's access and refresh tokens as a small JSON object in the secret store, beside
 * an ini file that only says whether they are there. load looks at the ini file first and passes
 * tokens found in it through save, which fills the store and then rewrites the file without them.
 * Otherwise it reads the store. save and clear both end in writeMarker, which rebuilds the file
 * from what readIni returns.
 */
#include "platform/cloud/TokenStore.h"

#include "platform/cloud/Log.h"
#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace platform::cloud {

namespace {

struct IniLine {
    QString section, key, value, raw;
};

std::vector<IniLine> readIni(const QString& path)
{
    std::vector<IniLine> lines;
    QFile f(path);
    // A file that cannot be opened counts as one without entries.
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QString section;
    const QStringList text = QString::fromUtf8(f.read(1 << 20)).split(QLatin1Char('\n'));
    for (const QString& raw : text) {
        const QString t = raw.trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
            continue;
        }
        const auto eq = t.indexOf(QLatin1Char('='));
        // Only the first "=" divides, so "access_token=ab==" keeps the value "ab==". Lines without
        // a key or "=" are left out, and a rewrite does not bring them back.
        if (eq > 0)
            lines.push_back({section, t.left(eq).trimmed(), t.mid(eq + 1).trimmed(), raw});
    }
    return lines;
}

bool isTokenKey(const QString& key)
{
    // load and writeMarker share this test, so a key taken as a token is also one dropped from the
    // file.
    return key.contains(QLatin1String("token"), Qt::CaseInsensitive);
}

} // namespace

TokenStore::TokenStore(platform::keychain::SecretStore& secrets, QString service)
    : secrets_(secrets), service_(std::move(service))
{
}

void TokenStore::setFile(const QString& iniPath, const QString& section)
{
    ini_ = iniPath;
    section_ = section;
}

platform::keychain::Attributes TokenStore::attributes() const
{
    return {{QStringLiteral("application"), QStringLiteral("quillmere")},
            {QStringLiteral("cloud"), service_}};
}

Tokens TokenStore::load()
{
    // Tokens left in the marker file go to the store first.
    Tokens found;
    bool plain = false;
    for (const IniLine& l : readIni(ini_)) {
        // An empty token entry must not count: save would get empty tokens and clear the ones in
        // the store.
        if (!isTokenKey(l.key) || l.value.isEmpty())
            continue;
        plain = true;
        if (l.key.contains(QLatin1String("refresh"), Qt::CaseInsensitive))
            found.refresh = l.value;
        else
            found.access = l.value;
    }
    if (plain) {
        qCInfo(lcCloud) << "moving the tokens found in" << ini_ << "to" << secrets_.where();
        save(found);
        return found;
    }
    const std::optional<QByteArray> secret = secrets_.lookup(attributes());
    if (!secret)
        return {};
    const QJsonObject o = QJsonDocument::fromJson(*secret).object();
    return {o.value("access").toString(), o.value("refresh").toString()};
}

void TokenStore::save(const Tokens& tokens)
{
    // No tokens means no record, rather than a record of two empty strings.
    if (tokens.empty()) {
        clear();
        return;
    }
    QJsonObject o;
    o.insert("access", tokens.access);
    o.insert("refresh", tokens.refresh);
    QByteArray secret = QJsonDocument(o).toJson(QJsonDocument::Compact);
    try {
        secrets_.store(QStringLiteral("Quillmere %1 sign-in").arg(service_), attributes(), secret);
    } catch (...) {
        // The JSON text holds both tokens, so it is wiped on the failing path as well.
        platform::keychain::wipe(secret);
        throw;
    }
    platform::keychain::wipe(secret);
    // Comes after the store has accepted the tokens; if it throws, the file still holds those load
    // was moving.
    writeMarker(true);
}

void TokenStore::clear()
{
    secrets_.remove(attributes());
    // Clearing does not create a marker file where there was none.
    if (QFile::exists(ini_))
        writeMarker(false);
}

void TokenStore::writeMarker(bool stored)
{
    if (ini_.isEmpty())
        return;
    // Keep the file's other entries, drop every token.
    QByteArray out;
    QString section;
    bool wroteOurs = false;
    auto ours = [&] {
        out += "stored=" + QByteArray(stored ? "secret-store" : "none") + "\n";
        wroteOurs = true;
    };
    std::vector<IniLine> lines = readIni(ini_);
    QStringList sections;
    for (const IniLine& l : lines)
        if (!sections.contains(l.section))
            sections << l.section;
    // Adding our section gives the "stored" line a place even in a new or empty file.
    if (!sections.contains(section_))
        sections << section_;
    for (const QString& s : sections) {
        if (!s.isEmpty())
            out += "[" + s.toUtf8() + "]\n";
        if (s == section_)
            ours();
        // The old "stored" line is skipped because ours() has just written the new one. With
        // section "tokens", the entries stored=none, access_token=A and x=1 become
        // stored=secret-store and x=1.
        for (const IniLine& l : lines)
            if (l.section == s && !isTokenKey(l.key) && !(s == section_ && l.key == "stored"))
                out += l.key.toUtf8() + "=" + l.value.toUtf8() + "\n";
    }
    if (!wroteOurs)
        ours();
    platform::os::AtomicFile f(ini_, 0600);
    f.open();
    f.device().write(out);
    f.commit();
}

} // namespace platform::cloud
