// The peers panel's sends and what arrives from a paired peer.

#include "sharing/PeersPanel.h"

#include "catalogue/files/FileKinds.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/image/PngWrite.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "sharing/ShareTab.h"
#include "sharing/transfer/Transfer.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

namespace sharing {

using platform::ui::dialogs;

namespace {

// The busy cursor while a send blocks the window.
struct BusyCursor {
    // Qt keeps override cursors on a stack, so each push needs its pop. Tying the pair to a scope
    // restores the cursor on an early return or an exception as well.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Only stages the picture. SendPhotoToPeer later takes whatever Image13 holds, so sending stays a
// separate step.
void PeersPanel::SetPhotoToSend(const QImage& picture, const QString& name)
{
    tab_.Image13->setImage(picture);
    tab_.Edit13C->setText(name);
    if (links_.showShareTab)
        links_.showShareTab();
}

// The caller must have checked that a peer is chosen and TethMangr1 exists, because the combo's
// row is used as an index into listed_ unchecked. With the flag already set, a failed Connect is
// tried once more; with it clear there is a single try.
bool PeersPanel::connectChosen()
{
    // A reference, so the result of the last try is stored in the shared state as well as
    // returned.
    auto& flag = tab_.state().mail.WKCONNECTED_FLG;
    const int chosen = CMBUSERS->currentIndex();
    // One flag once served every peer; a send now connects the chosen one when it is not.
    if (!flag || !TethMangr1->Connect(listed_[chosen]))
        flag = TethMangr1->Connect(listed_[chosen]);
    return flag;
}

void PeersPanel::TSSendBtnClick()
{
    SendPhotoToPeer();
}

// Returns false without a word when no peer can be addressed, and with a notice when there is no
// picture. Otherwise the result is that of SendStream.
bool PeersPanel::SendPhotoToPeer()
{
    const QImage picture = tab_.Image13->image();
    if (CMBUSERS->count() == 0 || !TethMangr1 || CMBUSERS->currentIndex() < 0)
        return false;
    if (picture.isNull()) {
        dialogs().notice(this, "Please, Select a Photo before Sending");
        return false;
    }
    connectChosen();
    // The picture goes out as PNG whatever format it was loaded from, since only the decoded image
    // is kept in Image13.
    const QByteArray png = platform::image::png::encode(picture);
    const QString name =
        transfer::pictureResourceName(CMBUSERS->currentText(), tab_.state().current.CURRFILE_NAME);
    return TethMangr1->SendStream(listed_[CMBUSERS->currentIndex()], name, png);
}

void PeersPanel::TSOpenBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.title = "Select Photo to Send";
    req.filter = "Bitmap Format| *.bmp;|Icon | *.ico;|Jpg Format| *.jpg;|Jpeg | *.jpeg;|Png | "
                 "*.png;|Gif | *.gif;|Tif | *.tif;|Wmf | *.wmf;|All Picture Files | "
                 "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf";
    const QString path = dialogs().openFile(this, req);
    if (path.isEmpty())
        return;
    // Decoded before either control is touched, so a file that cannot be read leaves the staged
    // picture and its name as they were.
    const auto result = platform::image::decodeFile(path);
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    tab_.Image13->setImage(result.image);
    tab_.Edit13C->setText(path);
}

void PeersPanel::TSendBtnClick()
{
    // The status line's text serves as the path. It may hold some other message, so anything whose
    // name is not that of a picture is ignored.
    const QString path = tab_.main().Status();
    if (catalogue::fileKindOfName(path) != catalogue::FileKind::Picture)
        return;
    const auto result = platform::image::decodeFile(path);
    if (!result.ok())
        throw platform::Error(result.error.toStdString());
    SetPhotoToSend(result.image, path);
}

void PeersPanel::TOSendBtnClick()
{
    // The callback is optional; without it the result is the same as with nothing selected.
    const QString path = links_.selectedItemPath ? links_.selectedItemPath() : QString();
    if (path.isEmpty())
        return;
    platform::TClientDataSet& items = tab_.items();
    auto& st = tab_.state();
    // With this option on, the picture is decoded from the file itself; otherwise it comes from
    // the Image field of the item's record.
    if (st.options.USEIMGPATH_FLG) {
        const auto result = platform::image::decodeFile(path);
        if (!result.ok())
            throw platform::Error(result.error.toStdString());
        SetPhotoToSend(result.image, items.FieldByName("Path").AsString());
        return;
    }
    if (catalogue::fileKindOfName(path) != catalogue::FileKind::Picture)
        return;
    // Locate moves the table to the record with this ID, and the fields read below belong to it.
    // If there is none, the staged picture stays.
    if (!items.Locate("ID", st.current.CURRENT_TAG))
        return;
    SetPhotoToSend(items.FieldByName("Image").AsImage(), items.FieldByName("Path").AsString());
}

// The checks shared by album and show sends. Missing choices are refused silently and come first,
// so the notice about the toolbar appears only when an item and a peer are chosen.
bool PeersPanel::sendChecks(QComboBox* combo)
{
    if (combo->count() == 0 || combo->currentIndex() < 0 || CMBUSERS->currentIndex() < 0 ||
        listed_.isEmpty())
        return false;
    if (!RDVIMBREL->isChecked()) {
        dialogs().notice(this, "You must select Send Albums or Slide Shows on above Toolbar.");
        return false;
    }
    // Both callers dereference copies right after this check.
    return links_.copies != nullptr;
}

void PeersPanel::CAddAlbBtnClick()
{
    if (!sendChecks(tab_.CMBALBUMS))
        return;
    const QString album = tab_.CMBALBUMS->currentText();
    // The transfer is first written as a file under EXPORT_FOLDER, and its path is then what
    // SendTransferFile streams.
    const QString path = transfer::buildAlbumTransfer(tab_.items(), *links_.copies,
                                                      tab_.state().paths.EXPORT_FOLDER, album);
    SendTransferFile(path, album);
}

void PeersPanel::CAddSlsBtnClick()
{
    if (!sendChecks(tab_.CMBSLS2) || !links_.slides)
        return;
    const QString show = tab_.CMBSLS2->currentText();
    links_.openShowTables();
    QString zip;
    // The show tables are open only while the transfer is built. The catch repeats the closing
    // steps, so a failed build also leaves the tables as the window expects, and the error still
    // reaches the caller.
    try {
        zip = transfer::buildShowTransfer(*links_.slides, *links_.sounds, *links_.copies,
                                          tab_.state().paths.EXPORT_FOLDER, show);
    } catch (...) {
        links_.closeShowTables();
        links_.reopenShowTablesIfShown();
        throw;
    }
    links_.closeShowTables();
    links_.reopenShowTablesIfShown();
    // Sent after the tables are restored, so they are not held open while the send blocks the
    // window.
    SendTransferFile(zip, show);
}

bool PeersPanel::SendTransferFile(const QString& path, const QString& name)
{
    const BusyCursor busy;
    const int chosen = CMBUSERS->currentIndex();
    // Covers both an empty choice (-1) and a combo row with no matching entry in listed_.
    if (chosen < 0 || chosen >= listed_.size())
        return false;
    // The name carries the kind letter taken from the file's path. A receiving panel decides from
    // the resource name alone what has arrived, as handleReceived does.
    const QString resource =
        transfer::fileResourceName(transfer::kindLetterOf(path), name, CMBUSERS->currentText());
    connectChosen();
    return TethMangr1->SendStream(listed_[chosen], resource, path);
}

// A dialog opened by handleReceived runs its own event loop, so this method can be entered again
// meanwhile. If B arrives while the user is asked about A, the inner call queues B and returns,
// and the outer loop handles B after the answer.
void PeersPanel::TetheringAppProfile1ResourceReceived(const QString& name, const QString& filePath)
{
    // One at a time: a stream arriving while the user is asked about another waits its turn.
    inbox_.emplace_back(name, filePath);
    if (handling_)
        return;
    handling_ = true;
    // Clears the flag however the loop ends. Were it left set, later arrivals would be queued and
    // never handled.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{handling_};
    while (!inbox_.empty()) {
        // A copy, not a reference, since the entry is popped next. Popping before handling also
        // means that an arrival that fails is not tried again.
        const auto [n, f] = inbox_.front();
        inbox_.pop_front();
        try {
            handleReceived(n, f);
        } catch (const std::exception& e) {
            // Caught per arrival, so one failure does not keep the rest of the queue waiting.
            dialogs().notice(this, QString::fromUtf8(e.what()));
        }
    }
}

void PeersPanel::handleReceived(const QString& name, const QString& filePath)
{
    switch (transfer::kindOfName(name)) {
    case transfer::Received::Ignored:
        QFile::remove(filePath);
        return;
    case transfer::Received::Picture: {
        const qint64 size = QFileInfo(filePath).size();
        // The size is compared before decoding, so an oversized file is never read as an image. A
        // file of exactly kMaxPictureBytes is still accepted.
        const auto result = size <= transfer::kMaxPictureBytes
                                ? platform::image::decodeFile(filePath)
                                : platform::image::ImageResult{{}, QStringLiteral("too large")};
        // The decoded image no longer needs the file, so it is removed whether or not it was
        // taken.
        QFile::remove(filePath);
        if (result.ok()) {
            tab_.Image14->setImage(result.image);
            tab_.Edit4->clear();
        } else {
            // Not taken, but not in silence: a photo cut off on its way can be asked for again.
            tab_.main().SetStatus(QStringLiteral("A received photo was not taken: ") +
                                  result.error);
        }
        return;
    }
    case transfer::Received::File:
        break;
    }
    if (!links_.copies) {
        QFile::remove(filePath);
        return;
    }
    // Stored before the user is asked, so answering No skips just the merge.
    const transfer::Stored stored = transfer::storeReceivedFile(
        name, filePath, tab_.state().paths.SAVETOTRAN_FOLDER, *links_.copies);
    if (!stored.error.isEmpty()) {
        dialogs().notice(this, stored.error);
        return;
    }
    if (dialogs().question(this, transfer::receiveQuestion(stored.rest)) !=
        platform::ui::Answer::Yes)
        return;
    mergeReceived(stored.rest, stored.kind);
}

// Kind 'A' is merged as an album; every other kind is treated as a slide show.
void PeersPanel::mergeReceived(const QString& rest, QChar kind)
{
    const QString folder = tab_.state().paths.SAVETOTRAN_FOLDER;
    if (kind == QLatin1Char('A')) {
        transfer::MergeReceivedAlbum(tab_.items(), tab_.headers(), *links_.copies, folder, Now());
        // Rebuilt after the merge, which works on the items and headers tables.
        tab_.main().BldTileList2H();
        tab_.main().BldTileList2D();
        return;
    }
    if (!links_.slides)
        return;
    links_.openShowTables();
    // The same bracket as in CAddSlsBtnClick: the show tables are closed, and reopened if shown,
    // on success and on failure alike.
    try {
        transfer::MergeReceivedShow(rest, *links_.slides, *links_.sounds, *links_.showHeaders,
                                    *links_.copies, folder, Now());
    } catch (...) {
        links_.closeShowTables();
        links_.reopenShowTablesIfShown();
        throw;
    }
    links_.closeShowTables();
    links_.reopenShowTablesIfShown();
}

} // namespace sharing
