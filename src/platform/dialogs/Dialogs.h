#pragma once

// Message boxes and file/folder dialogs behind one interface, so windows ask through it and tests
// answer from a script instead of a person.

#include <QRgb>
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

class QWidget;

namespace platform::ui {

enum class Answer { Yes, No };

struct FileDialogRequest {
    QString title;
    QString filter;   // "Label|mask|Label|mask" pairs, masks joined by ";"
    QString fileName; // proposed name
    QString initialDir;
    bool multiple = false;
    // When given, a save dialog sets it to the 1-based index of the filter the user left chosen.
    int* chosenFilter = nullptr;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A warning with Yes and No buttons.
    virtual Answer question(QWidget* parent, const QString& text) = 0;
    // A warning with an OK button.
    virtual void notice(QWidget* parent, const QString& text) = 0;
    // Chosen paths, empty when cancelled.
    virtual QStringList openFiles(QWidget* parent, const FileDialogRequest& req) = 0;
    virtual QString saveFile(QWidget* parent, const FileDialogRequest& req) = 0;
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;
    // A colour (ARGB) starting from initial; empty when cancelled.
    virtual std::optional<QRgb> chooseColour(QWidget* parent, const QString& title,
                                             QRgb initial) = 0;

    QString openFile(QWidget* parent, const FileDialogRequest& req);
};

// The dialogs every window uses; real Qt dialogs unless a test installed others.
Dialogs& dialogs();
// Installs d (nullptr restores the real dialogs); the caller keeps ownership.
void setDialogs(Dialogs* d);

// "Label|*.a;*.b|Label2|*.c" → Qt's "Label (*.a *.b);;Label2 (*.c)".
QString qtFilter(const QString& pairs);

// Real dialogs on Qt.
class QtDialogs : public Dialogs {
public:
    Answer question(QWidget* parent, const QString& text) override;
    void notice(QWidget* parent, const QString& text) override;
    QStringList openFiles(QWidget* parent, const FileDialogRequest& req) override;
    QString saveFile(QWidget* parent, const FileDialogRequest& req) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QRgb> chooseColour(QWidget* parent, const QString& title, QRgb initial) override;
};

// Answers from a script and records what was asked; for tests.
class ScriptedDialogs : public Dialogs {
public:
    struct Call {
        QString kind; // "question", "notice", "open", "save", "folder", "colour"
        QString text; // message, or dialog title
        FileDialogRequest request;
    };
    std::deque<Answer> answers;     // for question(); No when empty
    std::deque<QStringList> files;  // for openFiles()/saveFile(); cancelled when empty
    std::deque<QString> folders;    // for chooseFolder(); cancelled when empty
    std::deque<QRgb> colours;       // for chooseColour(); cancelled when empty
    std::deque<int> filterChoices;  // the filter each saveFile() reports; 1 when empty
    std::vector<QRgb> colourStarts; // the initial colour of each chooseColour()
    std::vector<Call> calls;

    Answer question(QWidget* parent, const QString& text) override;
    void notice(QWidget* parent, const QString& text) override;
    QStringList openFiles(QWidget* parent, const FileDialogRequest& req) override;
    QString saveFile(QWidget* parent, const FileDialogRequest& req) override;
    QString chooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    std::optional<QRgb> chooseColour(QWidget* parent, const QString& title, QRgb initial) override;

    QStringList notices() const;
};

// Installs a ScriptedDialogs for the life of the guard.
class ScopedDialogs {
public:
    ScopedDialogs() { setDialogs(&script); }
    ~ScopedDialogs() { setDialogs(nullptr); }
    ScriptedDialogs script;
};

} // namespace platform::ui
