#pragma once

#include <QPlainTextEdit>
#include <QToolBar>
#include <QWidget>

// Window "Text or Document Viewer": a read-only text of one file.
class TTextView1 : public QWidget {
    Q_OBJECT
public:
    explicit TTextView1(QWidget* parent = nullptr);
    ~TTextView1() override;

    QToolBar* ToolBar1;
    QPlainTextEdit* Memo1;

    // Replaces the memo's lines with those of a file: UTF-8 (a BOM is dropped), Latin-1 when
    // the bytes are not UTF-8. Throws std::runtime_error when the file cannot be read.
    void LoadFromFile(const QString& path);
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};

// Text of file bytes: UTF-8 without its BOM, or Latin-1 when they are not valid UTF-8.
QString decodeTextBytes(const QByteArray& bytes);

extern TTextView1* TextView1;
