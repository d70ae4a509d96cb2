#pragma once

// The read-only, centred text both help windows show their lines in.

#include <QStringList>

class QTextEdit;
class QWidget;

namespace catalogue::help {

QTextEdit* makeTextPanel(const QString& objectName, QWidget* parent);

// Replaces the panel's text with the lines, centred, scrolled to the top.
void showLines(QTextEdit* panel, const QStringList& lines);

// The panel's lines as shown.
QStringList shownLines(const QTextEdit* panel);

} // namespace catalogue::help
