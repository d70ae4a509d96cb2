#pragma once

// The editor's save dialog: its filter text and the extension a chosen name gets.

#include <QString>

namespace presentation::editor {

// The save dialog's filter: the program's picture filter pairs 0 to 8, each as
// label "|" mask "|".
QString saveDialogFilter();

// The extension for the dialog's filter index (1-based): "JPG", "TIF", "BMP", "ICO", "PNG",
// "PSD", "WMF", "JPG" (also for the GIF filter), and none for "All Picture Files" or any
// other index.
QString saveExtension(int filterIndex);

// chosen with "." and the filter's extension appended when its file-name part (after the last
// "/") has no "."; otherwise, or without an extension for the filter, as chosen.
QString nameWithSaveExtension(const QString& chosen, int filterIndex);

} // namespace presentation::editor
