/*
 * Builds the text panel and moves lines in and out of it, with one paragraph for each line.
 */
#include "app/help/TextPanel.h"

#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace catalogue::help {

QTextEdit* makeTextPanel(const QString& objectName, QWidget* parent)
{
    auto* panel = new QTextEdit(parent);
    panel->setObjectName(objectName);
    panel->setReadOnly(true);
    panel->setAcceptRichText(false);
    panel->setLineWrapMode(QTextEdit::WidgetWidth);
    return panel;
}

void showLines(QTextEdit* panel, const QStringList& lines)
{
    panel->clear();
    panel->setPlainText(lines.join(QLatin1Char('\n')));
    // Alignment belongs to the paragraphs, so it is applied to the whole document once the text is
    // in.
    QTextCursor cursor(panel->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
    // Moving the cursor also drops the selection, which would otherwise show as highlighted text.
    cursor.movePosition(QTextCursor::Start);
    panel->setTextCursor(cursor);
    panel->ensureCursorVisible();
}

QStringList shownLines(const QTextEdit* panel)
{
    // Splitting an empty text would give one empty line instead of none.
    if (panel->document()->isEmpty())
        return {};
    return panel->toPlainText().split(QLatin1Char('\n'));
}

} // namespace catalogue::help
