/*
 * Shows one file as read-only, fixed-width text. LoadFromFile reads the whole file into memory,
 * decodeTextBytes picks the encoding from the bytes alone, and the memo receives the result.
 */
#include "app/windows/TextView.h"

#include "platform/os/Error.h"

#include <QFile>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <stdexcept>

platform::ui::OnDemand<TTextView1> TextView1;

QString decodeTextBytes(const QByteArray& bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // Latin-1 gives every byte a character, so this cannot fail: a lone byte E9, invalid as UTF-8,
    // becomes "é".
    return QString::fromLatin1(body);
}

TTextView1::TTextView1(QWidget* parent) : Window(parent)
{
    setObjectName(QStringLiteral("TextView1"));
    setWindowTitle(QStringLiteral("Text or Document Viewer"));
    resize(760, 560);
    ToolBar1 = new QToolBar(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::Monospace);
    Memo1->setFont(f);
    // A tab is as wide as four spaces of this font.
    Memo1->setTabStopDistance(4 * QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(ToolBar1);
    v->addWidget(Memo1, 1);
}

void TTextView1::LoadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()).toStdString());
    // Reached only after a successful open, so a failed one leaves the former text standing.
    Memo1->setPlainText(decodeTextBytes(f.readAll()));
}

void TTextView1::FormShow()
{
    // A style sheet of its own, so the program's style does not repaint the text.
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: #00008b; }"));
}
