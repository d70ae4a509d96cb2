/*
 * Turns file operations on an account into HTTP calls of two kinds: rpc() posts JSON to the api
 * address, while content() prepares a request to the content address with its arguments in a
 * header, because the body is file data. Both take the access token from tokens() at the time of
 * the call. The public methods pass the answer to note() and give up with false when it does; only
 * after that is a body parsed. ListAll() yields a flat vector in the form buildDropboxTree() links
 * into folders. Upload() chooses between a single request and uploadSession() by file size.
 */
#include "platform/cloud/Dropbox.h"

#include "platform/os/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace platform::cloud {

namespace {

// The "offline" value asks Dropbox for a refresh token besides the short-lived access token;
// without it the user would have to sign in again once the access token ran out. Scopes and
// callback path keep the OAuthConfig defaults.
OAuthConfig dropboxConfig(const CloudSettings& s)
{
    OAuthConfig c;
    c.service = QStringLiteral("dropbox");
    c.endpoints = s.dropbox;
    c.port = s.dropboxPort;
    c.extraAuthorize = {{QStringLiteral("token_access_type"), QStringLiteral("offline")}};
    return c;
}

// Adds a slash unless the folder already ends in one: "" and "a.jpg" give "/a.jpg", while "/x" and
// "/x/" both give "/x/a.jpg". An empty folder thus still yields the leading slash that Dropbox
// paths need.
QString joinPath(const QString& folder, const QString& name)
{
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + name;
}

// Bounds ListAll() in case the service reports has_more without end. At about 2000 entries a page
// it still leaves room for some 200 million.
constexpr int kMaxFolderPages = 100000;

} // namespace

QByteArray dropboxApiArg(const QJsonObject& arg)
{
    const QString json = QString::fromUtf8(QJsonDocument(arg).toJson(QJsonDocument::Compact));
    QByteArray out;
    out.reserve(json.size());
    for (const QChar c : json) {
        if (c.unicode() < 0x80)
            out += static_cast<char>(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    }
    return out;
}

// Missing fields turn into empty strings, size 0 and invalid dates. Folders come out that way, as
// Dropbox sends no size or dates for them.
DropboxItem dropboxItemFrom(const QJsonObject& o)
{
    DropboxItem i;
    i.name = o.value("name").toString();
    i.pathLower = o.value("path_lower").toString();
    i.pathDisplay = o.value("path_display").toString();
    i.id = o.value("id").toString();
    // An entry without ".tag" counts as a file. Upload answers depend on this, and CreateFolder()
    // inserts the tag itself.
    i.isFolder = o.value(".tag").toString() == QLatin1String("folder");
    i.size = static_cast<qint64>(o.value("size").toDouble());
    i.clientModified = QDateTime::fromString(o.value("client_modified").toString(), Qt::ISODate);
    i.serverModified = QDateTime::fromString(o.value("server_modified").toString(), Qt::ISODate);
    return i;
}

// Links items by path in two passes, since a child may be listed before its folder: the first
// stores the nodes and notes each folder's index, the second looks up parents. Parent, child and
// root links are indices into nodes, so nodes must not be reordered afterwards.
DropboxTree buildDropboxTree(std::vector<DropboxItem> items)
{
    DropboxTree t;
    t.nodes.reserve(items.size());
    QHash<QString, int> folders;
    folders.reserve(static_cast<qsizetype>(items.size()));
    for (DropboxItem& item : items) {
        if (item.isFolder)
            folders.insert(item.pathLower, static_cast<int>(t.nodes.size()));
        t.nodes.push_back({std::move(item), -1, {}});
    }
    for (int i = 0; i < static_cast<int>(t.nodes.size()); ++i) {
        const QString& p = t.nodes[i].item.pathLower;
        const auto slash = p.lastIndexOf(QLatin1Char('/'));
        // The parent's path is what precedes the last slash: "/a/b.jpg" looks up "/a". For "/a"
        // the slash is at 0, so it is a root. An item whose parent folder is not in the list also
        // becomes a root instead of being lost.
        const int parent = slash > 0 ? folders.value(p.left(slash), -1) : -1;
        t.nodes[i].parent = parent;
        (parent >= 0 ? t.nodes[parent].children : t.roots).push_back(i);
    }
    auto order = [&t](int a, int b) {
        const DropboxItem& x = t.nodes[a].item;
        const DropboxItem& y = t.nodes[b].item;
        if (x.isFolder != y.isFolder)
            return x.isFolder;
        return x.name.compare(y.name, Qt::CaseInsensitive) < 0;
    };
    // Sorting moves only the indices in roots and children; the nodes stay where they are, which
    // keeps the links made above valid.
    std::sort(t.roots.begin(), t.roots.end(), order);
    for (auto& n : t.nodes)
        std::sort(n.children.begin(), n.children.end(), order);
    return t;
}

Dropbox::Dropbox(const CloudSettings& settings, platform::keychain::SecretStore& secrets,
                 QObject* parent)
    : OAuthService(dropboxConfig(settings), settings, secrets, parent)
{
}

// The endpoint must have no leading slash: resolved against a base ending in "/2/",
// "files/list_folder" is appended, while "/files/list_folder" would replace the "/2/".
HttpResult Dropbox::rpc(const QString& endpoint, const QByteArray& json)
{
    QNetworkRequest req =
        http().request(settings().dropbox.api.resolved(QUrl(endpoint)), tokens().access);
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    return http().post(req, json);
}

QNetworkRequest Dropbox::content(const QString& endpoint, const QJsonObject& arg)
{
    QNetworkRequest req =
        http().request(settings().dropbox.content.resolved(QUrl(endpoint)), tokens().access);
    req.setRawHeader("Dropbox-API-Arg", dropboxApiArg(arg));
    return req;
}

HttpResult Dropbox::testCall()
{
    return rpc(QStringLiteral("users/get_space_usage"), "null");
}

// The JSON text "null" is the body for a call without arguments. On failure used and allocated
// keep their old values; a field absent from the answer reads as 0.
bool Dropbox::GetDriveInfo(qint64& used, qint64& allocated)
{
    const HttpResult r = rpc(QStringLiteral("users/get_space_usage"), "null");
    if (!note(r))
        return false;
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    used = static_cast<qint64>(o.value("used").toDouble());
    allocated = static_cast<qint64>(o.value("allocation").toObject().value("allocated").toDouble());
    return true;
}

// Follows the cursor from page to page until has_more is false. If a later page fails, items still
// holds the pages read before it, so use it only when the result is true.
bool Dropbox::ListAll(std::vector<DropboxItem>& items)
{
    items.clear();
    HttpResult r = rpc(QStringLiteral("files/list_folder"),
                       R"({"path":"","recursive":true,"include_deleted":false,"limit":2000})");
    for (int page = 0; page < kMaxFolderPages; ++page) {
        if (!note(r))
            return false;
        const QJsonObject o = QJsonDocument::fromJson(r.body).object();
        for (const QJsonValue v : o.value("entries").toArray()) {
            const QJsonObject e = v.toObject();
            const QString tag = e.value(".tag").toString();
            // Entries with another tag, such as "deleted", have no place in the tree.
            if (tag == QLatin1String("file") || tag == QLatin1String("folder"))
                items.push_back(dropboxItemFrom(e));
        }
        if (!o.value("has_more").toBool())
            return true;
        const QJsonObject next{{"cursor", o.value("cursor").toString()}};
        r = rpc(QStringLiteral("files/list_folder/continue"),
                QJsonDocument(next).toJson(QJsonDocument::Compact));
    }
    setError(QStringLiteral("The folder listing does not end."));
    return false;
}

bool Dropbox::TemporaryLink(const QString& path, QUrl& link)
{
    const QJsonObject arg{{"path", path}};
    const HttpResult r = rpc(QStringLiteral("files/get_temporary_link"),
                             QJsonDocument(arg).toJson(QJsonDocument::Compact));
    if (!note(r))
        return false;
    // A missing "link" becomes an empty address, which the check below turns into an error.
    link = QUrl(QJsonDocument::fromJson(r.body).object().value("link").toString());
    if (!link.isValid() || link.isEmpty()) {
        setError(QStringLiteral("The service gave no link."));
        return false;
    }
    return true;
}

bool Dropbox::Upload(const QString& folderPath, const QString& file, const Progress& progress,
                     DropboxItem& item)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        setError(QStringLiteral("Cannot read \"%1\": %2").arg(file, f.errorString()));
        return false;
    }
    const QString target = joinPath(folderPath, QFileInfo(file).fileName());
    // A file of exactly sessionThreshold bytes still goes in one request.
    if (f.size() > sessionThreshold)
        return uploadSession(f, target, progress, item);
    QNetworkRequest req =
        content(QStringLiteral("files/upload"),
                {{"path", target}, {"mode", "add"}, {"autorename", true}, {"mute", false}});
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
    const HttpResult r = http().postStream(req, &f, progress);
    if (!note(r))
        return false;
    // Autorename may have stored the file under another name, so item is read from the answer and
    // not built from target.
    item = dropboxItemFrom(QJsonDocument::fromJson(r.body).object());
    return true;
}

// An empty session marks the first pass, which opens the session with the first chunk. With 128 MB
// chunks a 300 MB file goes as start (128), append (128) and finish (44). chunkSize must be above
// zero, or offset would not advance.
bool Dropbox::uploadSession(QFile& f, const QString& target, const Progress& progress,
                            DropboxItem& item)
{
    // Each chunk is streamed from the file; the last one goes with the finish call.
    const qint64 total = f.size();
    QString session;
    qint64 offset = 0;
    for (;;) {
        const qint64 length = std::min(chunkSize, total - offset);
        // Finishing needs a session id, so the first pass is not the last even if it reaches the
        // end of the file. A file that fits in one chunk goes whole with start, and finish then
        // follows with zero bytes at offset == total.
        const bool last = !session.isEmpty() && offset + length == total;
        const QJsonObject cursor{{"session_id", session}, {"offset", offset}};
        QNetworkRequest req =
            session.isEmpty()
                ? content(QStringLiteral("files/upload_session/start"), {{"close", false}})
            : last
                ? content(QStringLiteral("files/upload_session/finish"),
                          {{"cursor", cursor},
                           {"commit",
                            QJsonObject{{"path", target}, {"mode", "add"}, {"autorename", true}}}})
                : content(QStringLiteral("files/upload_session/append_v2"),
                          {{"cursor", cursor}, {"close", false}});
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        // Converts progress within a chunk to progress in the file: 10 MB into the second 128 MB
        // chunk is reported as 138 MB of total.
        const Progress within = [&](qint64 done, qint64) {
            if (progress)
                progress(offset + done, total);
        };
        // Sets the read position explicitly, so a chunk does not depend on where the previous
        // request left the file.
        if (!f.seek(offset)) {
            setError(QStringLiteral("Cannot read \"%1\": %2").arg(f.fileName(), f.errorString()));
            return false;
        }
        const HttpResult r = http().postStream(req, &f, within, length);
        if (!note(r))
            return false;
        // Moves on only after the chunk was accepted, since the cursor's offset must equal the
        // number of bytes the session already holds.
        offset += length;
        if (last) {
            item = dropboxItemFrom(QJsonDocument::fromJson(r.body).object());
            return true;
        }
        if (session.isEmpty()) {
            session = QJsonDocument::fromJson(r.body).object().value("session_id").toString();
            if (session.isEmpty()) {
                setError(QStringLiteral("The service opened no upload session."));
                return false;
            }
        }
    }
}

// The target is replaced only by commit(), reached after a successful answer. A std::exception
// thrown on the way becomes the error text and false, so it does not reach the caller.
bool Dropbox::Download(const QString& path, const QString& localFile, const Progress& progress)
{
    try {
        platform::os::AtomicFile out(localFile);
        out.open();
        QNetworkRequest req = content(QStringLiteral("files/download"), {{"path", path}});
        req.setRawHeader("Content-Type", "text/plain; charset=dropbox-cors-hack");
        const HttpResult r = http().downloadTo(req, &out.device(), progress);
        if (!note(r))
            return false; // the temporary file goes with out
        out.commit();
        return true;
    } catch (const std::exception& e) {
        setError(QString::fromUtf8(e.what()));
        return false;
    }
}

bool Dropbox::CreateFolder(const QString& parentPath, const QString& name, DropboxItem& item)
{
    // With autorename off, a name already taken makes the call fail instead of creating a second
    // folder under a changed name.
    const QJsonObject arg{{"path", joinPath(parentPath, name)}, {"autorename", false}};
    const HttpResult r = rpc(QStringLiteral("files/create_folder_v2"),
                             QJsonDocument(arg).toJson(QJsonDocument::Compact));
    if (!note(r))
        return false;
    QJsonObject meta = QJsonDocument::fromJson(r.body).object().value("metadata").toObject();
    // The metadata of this answer carries no ".tag", and without it dropboxItemFrom() would report
    // a file.
    meta.insert(".tag", "folder");
    item = dropboxItemFrom(meta);
    return true;
}

} // namespace platform::cloud
