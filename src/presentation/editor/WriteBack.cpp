#include "presentation/editor/WriteBack.h"

#include "platform/image/StoredPicture.h"

namespace presentation::editor {

bool writePictureToRecord(platform::TClientDataSet& table, int id, const QImage& picture)
{
    if (!table.Active() || !table.Locate(QStringLiteral("ID"), id))
        return false;
    const auto reduced = platform::image::reduceForStorage(picture);
    if (!reduced.ok())
        throw platform::Error(reduced.error.toStdString());
    table.Edit();
    try {
        table.FieldByName(QStringLiteral("Image")).SetAsImage(reduced.image);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
    table.SaveToFile();
    return true;
}

} // namespace presentation::editor
