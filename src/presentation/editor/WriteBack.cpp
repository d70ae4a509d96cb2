/*
 * Reduces the picture before looking for the row, so a picture that cannot be reduced stops the
 * work before any edit begins, and saves the table only when the row was found.
 */
#include "presentation/editor/WriteBack.h"

#include "platform/image/StoredPicture.h"
#include "platform/table/RowById.h"

namespace presentation::editor {

bool writePictureToRecord(platform::TClientDataSet& table, int id, const QImage& picture)
{
    if (!table.Active())
        return false;
    const auto reduced = platform::image::reduceForStorage(picture);
    if (!reduced.ok())
        throw platform::Error(reduced.error.toStdString());
    const bool found = platform::withRowById(
        table, QStringLiteral("ID"), id, [&reduced](platform::TClientDataSet& t) {
            t.Edit();
            try {
                t.FieldByName(QStringLiteral("Image")).SetAsImage(reduced.image);
                t.Post();
            } catch (...) {
                // Ends the edit begun above before the same error goes on.
                t.Cancel();
                throw;
            }
        });
    if (found)
        table.SaveToFile();
    return found;
}

} // namespace presentation::editor
