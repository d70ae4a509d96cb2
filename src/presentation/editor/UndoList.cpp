/*
 * Keeps three things in step: the names in DRWIMAGE_ARR, the newest position IMAGE_ARRPOS and the
 * files in the folder. SaveOpeningStep records its entry before the file is written, while
 * SaveUndoStep writes first and records after. The methods that use or change the list therefore
 * begin with Settle, which takes a failed opening entry back before the position is used.
 */
#include "presentation/editor/UndoList.h"

#include "platform/os/Error.h"
#include "presentation/editor/UndoFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace presentation::editor {

namespace {

constexpr int kNameBytes = 255;

QString cleaned(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (c.category() != QChar::Other_Control && c != QLatin1Char('/') && c != QChar(0))
            out += c;
    return out;
}

// text cut to at most bytes UTF-8 bytes, never inside a character.
QString cutToBytes(const QString& text, qsizetype bytes)
{
    QString out = text;
    while (!out.isEmpty() && out.toUtf8().size() > bytes) {
        // chop takes off one UTF-16 unit, so a character made of two could leave its first half
        // behind; that half goes too.
        out.chop(1);
        if (!out.isEmpty() && out.back().isHighSurrogate())
            out.chop(1);
    }
    return out;
}

} // namespace

QString UndoList::undoFileName(const QString& name, int index)
{
    const QString clean = cleaned(name);
    const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
    QString base = dot < 0 ? clean : clean.left(dot);
    QString ext = dot < 0 ? QString() : clean.mid(dot);
    const QString tag = QStringLiteral("@%1").arg(index);
    // The extension is cut first and the base gets the rest: "@12" and ".jpg" leave 255 - 3 - 4 =
    // 248 bytes. The tag is plain ASCII, so its length is also its byte count.
    ext = cutToBytes(ext, kNameBytes - tag.size());
    base = cutToBytes(base, kNameBytes - tag.size() - ext.toUtf8().size());
    return base + tag + ext;
}

UndoList::~UndoList()
{
    Settle();
}

void UndoList::SaveOpeningStep(const QImage& picture)
{
    Settle();
    if (IMAGE_ARRPOS >= kUndoEntries)
        return;
    const int index = std::max(0, IMAGE_ARRPOS) + 1;
    const QString name = undoFileName(VIMBRELNAME, index);
    IMAGE_ARRPOS = index;
    DRWIMAGE_ARR[size_t(index)] = name;
    pendingIndex_ = index;
    // The picture's pixels are shared, never changed in place, so the thread reads them safely.
    pending_ = std::async(std::launch::async, writeUndoFile, picture, PICTFOLDER + name);
}

bool UndoList::Settle()
{
    if (!pending_.valid())
        return true;
    // get() empties the future, so a failure is reported once and later calls return true.
    const auto result = pending_.get();
    if (result.ok())
        return true;
    // Only the opening entry is written this way and nothing came after it.
    DRWIMAGE_ARR[size_t(pendingIndex_)].clear();
    IMAGE_ARRPOS = pendingIndex_ - 1;
    return false;
}

bool UndoList::SaveUndoStep(const QImage& picture, QString* why)
{
    Settle();
    if (IMAGE_ARRPOS >= kUndoEntries) {
        if (why)
            *why = QStringLiteral("The undo list is full.");
        return false;
    }
    const int index = std::max(0, IMAGE_ARRPOS) + 1;
    const QString name = undoFileName(VIMBRELNAME, index);
    // Written before anything is recorded, so a failure leaves position and names as they were.
    const auto result = writeUndoFile(picture, PICTFOLDER + name);
    if (!result.ok()) {
        if (why)
            *why = result.error;
        return false;
    }
    IMAGE_ARRPOS = index;
    DRWIMAGE_ARR[size_t(index)] = name;
    return true;
}

QImage UndoList::UndoLastStep()
{
    Settle();
    if (IMAGE_ARRPOS <= 0)
        IMAGE_ARRPOS = 1;
    QString& newest = DRWIMAGE_ARR[size_t(IMAGE_ARRPOS)];
    if (newest.trimmed().isEmpty())
        return {};
    if (IMAGE_ARRPOS >= 2 && QFileInfo::exists(PICTFOLDER + newest)) {
        QFile::remove(PICTFOLDER + newest);
        newest.clear();
    }
    // With three entries, entry 3's file is deleted and entry 2 is returned. At entry 1 the
    // position stays, so further undos return the opening picture again.
    IMAGE_ARRPOS = std::max(1, IMAGE_ARRPOS - 1);
    const auto result = readUndoFile(PICTFOLDER + DRWIMAGE_ARR[size_t(IMAGE_ARRPOS)]);
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    return result.image;
}

void UndoList::ClearUndoFiles()
{
    Settle();
    // Goes through all the slots, not just up to the newest, so a name left above it is cleared
    // too.
    for (int i = 1; i <= kUndoEntries; ++i) {
        QString& entry = DRWIMAGE_ARR[size_t(i)];
        if (!entry.isEmpty())
            QFile::remove(PICTFOLDER + entry);
        entry.clear();
    }
    IMAGE_ARRPOS = 0;
}

void UndoList::DropNewerThan(int index)
{
    Settle();
    index = std::max(0, index);
    // With 5 entries and index 3, entries 5 and 4 go. An index at or above the newest changes
    // nothing.
    for (int i = IMAGE_ARRPOS; i > index; --i) {
        QString& entry = DRWIMAGE_ARR[size_t(i)];
        if (!entry.isEmpty())
            QFile::remove(PICTFOLDER + entry);
        entry.clear();
    }
    IMAGE_ARRPOS = std::min(IMAGE_ARRPOS, index);
}

} // namespace presentation::editor
