#pragma once

#include "platform/ui/Window.h"

#include <QPlainTextEdit>
#include <QToolBar>
#include <QWidget>

class TTextView1;
extern platform::ui::OnDemand<TTextView1> TextView1;

// Window "Text or Document Viewer": a read-only text of one file.
class TTextView1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TTextView1(QWidget* parent = nullptr);

    QToolBar* ToolBar1;
    QPlainTextEdit* Memo1;

    // Replaces the memo's lines with those of a file: UTF-8 (a BOM is dropped), Latin-1 when
    // the bytes are not UTF-8. Throws platform::Error when the file cannot be read.
    void LoadFromFile(const QString& path);
    void FormShow() override;

private:
    platform::ui::Instance<TTextView1> instance_{TextView1, this};
};

// Text of file bytes: UTF-8 without its BOM, or Latin-1 when they are not valid UTF-8.
QString decodeTextBytes(const QByteArray& bytes);
