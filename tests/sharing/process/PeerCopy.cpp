// A copy of the program as a process of its own, for tests of two copies on one computer: the
// program's windows over the data folder it is started in, made as quillmere makes them, with
// scripted dialogs (a question is answered as the test said before). Commands come line by
// line on its input, each answered with one line on its output:
//   password <text>   the network password entered on the Share tab
//   albums            album and show mode
//   connect           Find Connect
//   peers             "peers <count> <profile texts joined by |>"
//   photo <path>      Open on the Share tab, the file chosen
//   send-photo        Send Photo
//   yes               the next question is answered Yes
//   send-album <name> the album chosen, then Send Album
//   asked             "asked <questions so far> <the last one>"
//   received <path>   the received photo saved there: "saved <w>x<h>", or "none"
//   notices           "notices <count> <texts joined by |>"
//   quit              closes the main window; the program ends as it does for a user

#include "app/VimbrelM.h"
#include "app/Windows.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/ui/ImageView.h"
#include "sharing/PeersPanel.h"
#include "sharing/ShareTab.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

void reply(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString run(const QString& line, platform::ui::ScriptedDialogs& script)
{
    sharing::ShareTab& tab = Vimbrel1->Share();
    sharing::PeersPanel& peers = *tab.Peers;
    const QString command = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    if (command == "password") {
        peers.PairingPasswordEdit->setText(rest);
        peers.SetPasswordBtn->click();
    } else if (command == "albums") {
        peers.RDVIMBREL->setChecked(true);
    } else if (command == "connect") {
        peers.ConnectBtn->click();
    } else if (command == "peers") {
        QStringList texts;
        for (int i = 0; i < peers.CMBUSERS->count(); ++i)
            texts << peers.CMBUSERS->itemText(i);
        return QStringLiteral("peers %1 %2").arg(texts.size()).arg(texts.join('|'));
    } else if (command == "photo") {
        script.files.push_back({rest});
        peers.TSOpenBtn->click();
    } else if (command == "send-photo") {
        peers.TSSendBtn->click();
    } else if (command == "yes") {
        script.answers.push_back(platform::ui::Answer::Yes);
    } else if (command == "send-album") {
        tab.CMBALBUMS->setCurrentIndex(tab.CMBALBUMS->findText(rest));
        peers.CAddAlbBtn->click();
    } else if (command == "asked") {
        QStringList asked;
        for (const auto& call : script.calls)
            if (call.kind == "question")
                asked << call.text;
        return QStringLiteral("asked %1 %2").arg(asked.size()).arg(asked.value(asked.size() - 1));
    } else if (command == "received") {
        const QImage picture = tab.Image14->image();
        if (picture.isNull() || !picture.save(rest, "PNG"))
            return QStringLiteral("none");
        return QStringLiteral("saved %1x%2").arg(picture.width()).arg(picture.height());
    } else if (command == "notices") {
        const QStringList notices = script.notices();
        return QStringLiteral("notices %1 %2").arg(notices.size()).arg(notices.join('|'));
    } else if (command == "quit") {
        Vimbrel1->close();
        return QStringLiteral("bye");
    } else {
        return QStringLiteral("unknown ") + command;
    }
    return QStringLiteral("ok");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Quillmere"));
    app.setQuitOnLastWindowClosed(false);
    platform::ui::ScopedDialogs dialogs;
    AppWindows windows;
    if (windows.startFailed())
        return EXIT_FAILURE;
    QObject::connect(Vimbrel1, &TVimbrel1::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    windows.mainWindow()->show();

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            if (Vimbrel1)
                Vimbrel1->close();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            reply(run(line, dialogs.script));
        }
    });
    reply(QStringLiteral("started"));
    return app.exec();
}
