#pragma once

// The Select tab's tiles of one piece of a listing as compact records: the names packed in one
// text, a byte of kind and a small index each, the folder's path and the few badges and icons
// shared. Each Tile is made when the list draws or hands it out, the same as selectTile's.

#include "platform/ui/TileBatch.h"

#include <QHash>
#include <QList>

#include <vector>

namespace catalogue {

struct SelectEntry;
struct ListedRecords;

class SelectBatch : public platform::ui::TileBatch {
public:
    SelectBatch() = default;
    // The records of a listing taken over as they are; icons are the pictures of records.icons,
    // pictures tells for each of records.badges whether its files are pictures.
    SelectBatch(ListedRecords&& records, QList<QImage> icons, const std::vector<bool>& pictures);
    // An entry; picture tells whether the file is a picture, icon is a folder's picture.
    void add(const SelectEntry& e, bool picture, const QImage& icon);
    qsizetype size() const override { return qsizetype(kinds_.size()); }
    platform::ui::Tile tile(qsizetype i) const override;

private:
    enum Kind : quint8 { kFolder = 1, kBroken = 2, kPicture = 4, kOwnPath = 8 };
    int shared(const QString& badge);
    int iconIndex(const QImage& icon);

    QString prefix_; // the folder's path with its final slash: an entry's path is prefix + name
    QString names_;
    std::vector<quint32> ends_;   // where each name ends in names_
    std::vector<quint8> kinds_;   // Kind flags
    std::vector<quint32> extras_; // a file's badge, a folder's icon
    QList<QString> badges_;
    QList<QImage> icons_;
    QHash<qsizetype, QString> ownPaths_; // an entry whose path is not prefix + name
};

} // namespace catalogue
