/*
 * Sends each question, notice and file, folder or colour request to the installed Dialogs object,
 * or to Qt's own dialogs when none is installed. QtDialogs turns requests into Qt's static dialog
 * calls and translates filters and cancelled results. ScriptedDialogs opens no window: it records
 * each call, then takes the next answer from a queue the test filled beforehand. showFailure is
 * the last stop for handler errors and falls back to the log.
 */
#include "platform/dialogs/Dialogs.h"

#include "platform/dialogs/Guard.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>

namespace platform::ui {

namespace {
// Not owned: the object must outlive its installation, and null means the real dialogs.
Dialogs* g_installed = nullptr;
} // namespace

void showFailure(QWidget* parent, const QString& message) noexcept
{
    // The notice can itself throw, and an exception leaving a noexcept function would end the
    // program.
    try {
        dialogs().notice(parent, message);
    } catch (const std::exception& e) {
        qCCritical(lcDialogs) << "Could not show:" << message << "-" << e.what();
    } catch (...) {
        qCCritical(lcDialogs) << "Could not show:" << message;
    }
}

Dialogs& dialogs()
{
    static QtDialogs real;
    return g_installed ? *g_installed : real;
}

void setDialogs(Dialogs* d)
{
    g_installed = d;
}

QString Dialogs::openFile(QWidget* parent, const FileDialogRequest& req)
{
    FileDialogRequest one = req;
    // Works on a copy, so the caller's request keeps its own setting.
    one.multiple = false;
    const QStringList chosen = openFiles(parent, one);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString qtFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList out;
    // Takes label and mask together; a label left without a mask is dropped, so "A|*.a|B" gives
    // just "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks;
        for (const QString& m : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString t = m.trimmed();
            if (!t.isEmpty())
                masks << t;
        }
        out << parts[i].trimmed() + QStringLiteral(" (") + masks.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

Answer QtDialogs::question(QWidget* parent, const QString& text)
{
    // No is the default button, so pressing Enter at once does not confirm.
    const auto b = QMessageBox::warning(parent, QStringLiteral("Quillmere"), text,
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return b == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtDialogs::notice(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Quillmere"), text, QMessageBox::Ok);
}

static QString startPath(const FileDialogRequest& req)
{
    // Folder "/a" and name "b.png" give "/a/b.png"; with only one of them set, that one is used
    // alone.
    if (req.initialDir.isEmpty())
        return req.fileName;
    return req.fileName.isEmpty() ? req.initialDir
                                  : req.initialDir + QLatin1Char('/') + req.fileName;
}

QStringList QtDialogs::openFiles(QWidget* parent, const FileDialogRequest& req)
{
    const QString filter = qtFilter(req.filter);
    if (req.multiple)
        return QFileDialog::getOpenFileNames(parent, req.title, startPath(req), filter);
    const QString one = QFileDialog::getOpenFileName(parent, req.title, startPath(req), filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QString QtDialogs::saveFile(QWidget* parent, const FileDialogRequest& req)
{
    const QString filters = qtFilter(req.filter);
    QString selected;
    const QString chosen =
        QFileDialog::getSaveFileName(parent, req.title, startPath(req), filters, &selected);
    // Finds the selected text in the same list Qt was given: for "A (*.a);;B (*.b)", choosing B is
    // position 1 and reports 2. A text not in the list reports 0. It is written even when the
    // dialog was cancelled.
    if (req.chosenFilter)
        *req.chosenFilter = int(filters.split(QStringLiteral(";;")).indexOf(selected)) + 1;
    return chosen;
}

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, title, start);
}

std::optional<QRgb> QtDialogs::chooseColour(QWidget* parent, const QString& title, QRgb initial)
{
    // fromRgba and rgba carry the alpha value in and out; fromRgb would make the starting colour
    // opaque.
    const QColor c = QColorDialog::getColor(QColor::fromRgba(initial), parent, title,
                                            QColorDialog::ShowAlphaChannel);
    // An invalid colour is how Qt reports a cancel; full transparency is still a valid choice.
    if (!c.isValid())
        return std::nullopt;
    return c.rgba();
}

Answer ScriptedDialogs::question(QWidget*, const QString& text)
{
    // Recorded before the queue is looked at, so an unscripted question shows up in calls too.
    calls.push_back({QStringLiteral("question"), text, {}});
    if (answers.empty())
        return Answer::No;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::notice(QWidget*, const QString& text)
{
    calls.push_back({QStringLiteral("notice"), text, {}});
}

QStringList ScriptedDialogs::openFiles(QWidget*, const FileDialogRequest& req)
{
    // The recorded copy still holds the caller's chosenFilter pointer, which may no longer be
    // valid once the call is over.
    calls.push_back({QStringLiteral("open"), req.title, req});
    if (files.empty())
        return {};
    // openFiles and saveFile draw on the same queue, so a test must fill it in the order the
    // dialogs will appear. An empty list scripts a cancel between other answers.
    QStringList f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedDialogs::saveFile(QWidget*, const FileDialogRequest& req)
{
    calls.push_back({QStringLiteral("save"), req.title, req});
    // A filter choice is used up only when the caller asks for one, but then even if the save
    // turns out cancelled.
    if (req.chosenFilter) {
        *req.chosenFilter = filterChoices.empty() ? 1 : filterChoices.front();
        if (!filterChoices.empty())
            filterChoices.pop_front();
    }
    if (files.empty())
        return {};
    const QStringList f = files.front();
    files.pop_front();
    return f.isEmpty() ? QString() : f.first();
}

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& title, const QString& start)
{
    // Packs the start folder into a request so that a test can check it in calls.
    FileDialogRequest r;
    r.title = title;
    r.initialDir = start;
    calls.push_back({QStringLiteral("folder"), title, r});
    if (folders.empty())
        return {};
    const QString f = folders.front();
    folders.pop_front();
    return f;
}

std::optional<QRgb> ScriptedDialogs::chooseColour(QWidget*, const QString& title, QRgb initial)
{
    calls.push_back({QStringLiteral("colour"), title, {}});
    // Call has no field for a colour, so the starting value goes into a list of its own, in step
    // with the "colour" calls.
    colourStarts.push_back(initial);
    if (colours.empty())
        return std::nullopt;
    const QRgb c = colours.front();
    colours.pop_front();
    return c;
}

QStringList ScriptedDialogs::notices() const
{
    QStringList out;
    for (const Call& c : calls)
        if (c.kind == QLatin1String("notice"))
            out << c.text;
    return out;
}

} // namespace platform::ui
