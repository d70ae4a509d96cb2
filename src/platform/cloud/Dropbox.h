#pragma once

// Dropbox through API v2: drive information, the whole folder tree, temporary links, uploads
// (sessions past 150 MB), streamed downloads and new folders.

#include "platform/cloud/OAuthService.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>

#include <vector>

namespace platform::cloud {

struct DropboxItem {
    QString name, pathLower, pathDisplay, id;
    bool isFolder = false;
    qint64 size = 0;
    // Dropbox keeps no creation date; client_modified is the closest it has.
    QDateTime clientModified, serverModified;
};

// Folders and files as a tree: nodes[i].children index into nodes; roots are the top level.
struct DropboxTree {
    struct Node {
        DropboxItem item;
        int parent = -1;
        std::vector<int> children;
    };
    std::vector<Node> nodes;
    std::vector<int> roots;
};

// The listing as a tree, folders before files, each by name regardless of case.
DropboxTree buildDropboxTree(std::vector<DropboxItem> items);

// Past this size a file goes up in an upload session.
inline constexpr qint64 kSingleUploadLimit = 150LL << 20;

class Dropbox : public OAuthService {
    Q_OBJECT
public:
    Dropbox(const CloudSettings& settings, platform::keychain::SecretStore& secrets,
            QObject* parent = nullptr);

    bool GetDriveInfo(qint64& used, qint64& allocated);
    // Every folder and file of the account (list_folder, recursive, and its continuations).
    bool ListAll(std::vector<DropboxItem>& items);
    // An address from which the file's content can be fetched for a few hours.
    bool TemporaryLink(const QString& path, QUrl& link);
    // Uploads the file into folderPath ("" for the top) under its own name, mode "add" with
    // autorename; item is what the service stored.
    bool Upload(const QString& folderPath, const QString& file, const Progress& progress,
                DropboxItem& item);
    // Writes the file at path to localFile through a temporary file renamed at the end.
    bool Download(const QString& path, const QString& localFile, const Progress& progress);
    // Creates name in parentPath ("" for the top).
    bool CreateFolder(const QString& parentPath, const QString& name, DropboxItem& item);

    // Files larger than this go up in a session of chunks of chunkSize, each streamed from the
    // file; a call takes at most 150 MB, and 4 MB multiples suit the service.
    qint64 sessionThreshold = kSingleUploadLimit;
    qint64 chunkSize = 128LL << 20;

protected:
    HttpResult testCall() override;

private:
    HttpResult rpc(const QString& endpoint, const QByteArray& json);
    QNetworkRequest content(const QString& endpoint, const QJsonObject& arg);
    bool uploadSession(QFile& f, const QString& target, const Progress& progress,
                       DropboxItem& item);
};

// The JSON of a Dropbox-API-Arg header: every character past ASCII written as \uXXXX.
QByteArray dropboxApiArg(const QJsonObject& arg);
// One entry of a listing or a metadata answer.
DropboxItem dropboxItemFrom(const QJsonObject& o);

} // namespace platform::cloud
