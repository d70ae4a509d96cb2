/*
 * Supplies the save dialog's filter text and completes a chosen name with the extension of the
 * selected filter, both read from the shared file-kind tables.
 */
#include "presentation/editor/SaveNames.h"

#include "catalogue/files/FileKinds.h"

namespace presentation::editor {

QString saveDialogFilter()
{
    const auto& t = catalogue::fileKindTables();
    QString filter;
    for (int i = 0; i <= 8; ++i)
        filter += t.FILELABEL_ARR[i] + QLatin1Char('|') + t.FILEFILTR_ARR[i] + QLatin1Char('|');
    return filter;
}

QString saveExtension(int filterIndex)
{
    // Entries 0, 5, 7, 8, 10, 11, 13 and 0 of the picture extensions: a GIF is saved as JPEG.
    static const int entries[] = {0, 5, 7, 8, 10, 11, 13, 0};
    // The index is 1-based, so 3 reads entries[2], which is table entry 7. The ninth filter pair
    // falls outside the range and gets no extension.
    if (filterIndex < 1 || filterIndex > 8)
        return {};
    return catalogue::fileKindTables().EXT_PICT_ARR[entries[filterIndex - 1]];
}

QString nameWithSaveExtension(const QString& chosen, int filterIndex)
{
    const QString ext = saveExtension(filterIndex);
    const QString fileName = chosen.mid(chosen.lastIndexOf(QLatin1Char('/')) + 1);
    if (ext.isEmpty() || fileName.contains(QLatin1Char('.')))
        return chosen;
    return chosen + QLatin1Char('.') + ext;
}

} // namespace presentation::editor
