/*
 * Shows a camera's frames live, collects snapshots as thumbnails, and saves those or passes the
 * live picture to the picture editor. Frames are announced by OnSampleBufferReady and end up in
 * Image1, whose image is what both AddThmbBtnClick() and SelctBtnClick() take. A thumbnail's list
 * item carries its name and full picture as item data, and the save handlers read them from there.
 * FormShow() refills the resolution box, and selecting its first entry runs CMBRESChange(), which
 * applies that setting to the camera.
 */
#include "presentation/CameraWin.h"

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "catalogue/tables/Paths.h"
#include "platform/camera/FfmpegCamera.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/AtomicFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolButtons.h"
#include "presentation/PictEdit.h"
#include "presentation/camera/ThumbName.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

platform::ui::OnDemand<TCameraWin1> CameraWin1;

using platform::ui::connectGuarded;

namespace {

// These captions are also the button's state: StrtStpBtnClick() compares the text with kStart to
// decide what to do, so change a caption here and nowhere else.
const QString kStart = QStringLiteral("Start Camera");
const QString kStop = QStringLiteral("Stop Camera");
// Where a list item keeps its thumbnail's name and its picture at full size.
constexpr int kNameRole = Qt::UserRole;
constexpr int kPictureRole = Qt::UserRole + 1;
// A thumbnail's box: two fit beside the live picture at the window's first size.
constexpr QSize kFace(176, 112);

// The thumbnail's face: the picture in an 85 x 85 box centred in the item, the name below it.
QWidget* thumbnailFace(const QImage& picture, const QString& name, QWidget* parent)
{
    auto* face = new QWidget(parent);
    face->setFixedSize(kFace);
    auto* image = new QLabel(face);
    image->setObjectName(QStringLiteral("Image"));
    // (176 - 85) / 2 gives a left edge of 45. The label further down starts at 87 and is 25 high,
    // which ends exactly at the face's height of 112.
    image->setGeometry((face->width() - 85) / 2, 0, 85, 85);
    image->setAlignment(Qt::AlignCenter);
    // An empty picture leaves the box blank. Others keep their proportions: 640 x 480 becomes 85
    // wide and about 63 high.
    if (picture.height() > 0)
        image->setPixmap(QPixmap::fromImage(
            picture.scaled(85, 85, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto* label = new QLabel(name, face);
    label->setObjectName(QStringLiteral("Label"));
    label->setGeometry(0, 87, kFace.width(), 25);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(false);
    return face;
}

// Writes picture to path in the format its extension names, whole or not at all.
void savePicture(const QImage& picture, const QString& path)
{
    // Only the last extension counts, in lower case to match Qt's list: "a.b.JPG" gives "jpg". The
    // extensions offered by the save dialog are a fixed text, while the formats Qt can write
    // depend on its plugins, hence the test.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        throw platform::Error(QStringLiteral("Pictures cannot be saved as \"%1\" files: %2 was "
                                             "not written.")
                                  .arg(QString::fromLatin1(format), path)
                                  .toStdString());
    // Encoded in memory first, so a picture that cannot be encoded fails before the file at path
    // is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture))
        throw platform::Error(
            QStringLiteral("%1 was not written: %2").arg(path, writer.errorString()).toStdString());
    platform::os::writeFileAtomically(path, bytes);
}

} // namespace

TCameraWin1::TCameraWin1(catalogue::SharedState& state, catalogue::MainServices& main,
                         std::function<void()> selectAction, QWidget* parent)
    : Window(parent), state_(state), main_(main), selectAction_(std::move(selectAction))
{
    setObjectName(QStringLiteral("CameraWin1"));
    setWindowTitle(QStringLiteral("Camera Capture Window"));
    resize(826, 593);
    // Must come before SetCamera(), which sets the start button's caption, and before the
    // connections, which need the buttons to exist.
    buildControls();
    SetCamera(platform::camera::FfmpegCamera::ForFirstDevice());

    connectGuarded(StrtStpBtn, &QToolButton::clicked, this, &TCameraWin1::StrtStpBtnClick);
    connectGuarded(AddThmbBtn, &QToolButton::clicked, this, &TCameraWin1::AddThmbBtnClick);
    connectGuarded(SaveBtn, &QToolButton::clicked, this, &TCameraWin1::SaveBtnClick);
    connectGuarded(SaveAllBtn, &QToolButton::clicked, this, &TCameraWin1::SaveAllBtnClick);
    connectGuarded(SelctBtn, &QToolButton::clicked, this, &TCameraWin1::SelctBtnClick);
    connectGuarded(HelpBtn, &QToolButton::clicked, this, &TCameraWin1::HelpBtnClick);
    connectGuarded(CMBRES, &QComboBox::currentIndexChanged, this, &TCameraWin1::CMBRESChange);
    FormCreate();
}

// The capture thread stops before the picture it feeds goes.
TCameraWin1::~TCameraWin1()
{
    camera_.reset();
}

void TCameraWin1::buildControls()
{
    auto* bar = new QToolBar(this);
    StrtStpBtn = platform::ui::toolButton(bar, "StrtStpBtn", kStart, kStart);
    AddThmbBtn = platform::ui::toolButton(bar, "AddThmbBtn", QStringLiteral("ThumbNail"),
                                          QStringLiteral("Take Snap Shot"));
    CMBRES = new QComboBox(bar);
    CMBRES->setObjectName(QStringLiteral("CMBRES"));
    CMBRES->setToolTip(QStringLiteral("Select Resolutions"));
    CMBRES->setMinimumWidth(150);
    bar->addWidget(CMBRES);
    const QString saveHint = QStringLiteral("Permanently Save Edits to Photo");
    SaveBtn = platform::ui::toolButton(bar, "SaveBtn", QStringLiteral("Save"), saveHint);
    SaveAllBtn = platform::ui::toolButton(bar, "SaveAllBtn", QStringLiteral("Save All"), saveHint);
    SelctBtn = platform::ui::toolButton(bar, "SelctBtn", QStringLiteral("Select"),
                                        QStringLiteral("Select Photo here to Edit"));
    HelpBtn = platform::ui::toolButton(bar, "HelpBtn", QStringLiteral("Help"), QString());

    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setWrapMode(platform::ui::WrapMode::Fit);
    Image1->setMinimumWidth(160);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setViewMode(QListView::IconMode);
    ListBox1->setResizeMode(QListView::Adjust);
    ListBox1->setMovement(QListView::Static);
    // A cell is 180 x 116, so two of them take 360 of the 393 pixels that the splitter first gives
    // the list.
    ListBox1->setGridSize(kFace + QSize(4, 4));
    ListBox1->setSpacing(0);
    ListBox1->setWrapping(true);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(Image1);
    splitter->addWidget(ListBox1);
    // The two widths add up to the window's first width of 826. The list has the stretch factor,
    // so it takes up the room when the window grows.
    splitter->setSizes({433, 393});
    splitter->setStretchFactor(1, 1);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(bar);
    v->addWidget(splitter, 1);
    v->addWidget(Label1);
}

// Takes ownership of the camera, which must not be null. The assignment destroys the camera held
// before, and its signal connection goes with it. The caption follows the new camera, which may
// already be running.
void TCameraWin1::SetCamera(std::unique_ptr<platform::camera::TCameraComponent> camera)
{
    camera_ = std::move(camera);
    StrtStpBtn->setText(camera_->Active() ? kStop : kStart);
    connectGuarded(camera_.get(), &platform::camera::TCameraComponent::OnSampleBufferReady, this,
                   &TCameraWin1::CameraCmpnt1SampleBufferReady);
}

void TCameraWin1::FormCreate()
{
    // A first value; AddThmbBtnClick() and SelctBtnClick() each replace it with a new name.
    WKTHMBNAME = presentation::thumbName(Now());
    WKFILTER = QStringLiteral(
        "Bitmap | *.bmp;|Icon | *.ico;|Jpg | *.jpg;|Jpeg | *.jpeg;|Png | *.png;|Gif | *.gif;|"
        "Tif | *.tif;|Wmf | *.wmf;|All Files | "
        "*.bmp;*.ico;*.jpg;*.jpeg;*.png;*.gif;*.tif;*.wmf");
}

void TCameraWin1::FormShow()
{
    {
        // Adding the first item to an empty combo box selects it, which would run CMBRESChange()
        // while the list is still being filled. With signals blocked the box is filled and put
        // back to -1, so that selecting 0 after the block is a real change and emits its signal.
        const QSignalBlocker block(CMBRES);
        CMBRES->clear();
        for (const auto& setting : camera_->GetDefaultCanvasCaptureSettings())
            CMBRES->addItem(platform::camera::SettingText(setting));
        CMBRES->setCurrentIndex(-1);
    }
    if (CMBRES->count() > 0)
        CMBRES->setCurrentIndex(0); // applies it
}

void TCameraWin1::CMBRESChange(int index)
{
    // The index refers to this list, because FormShow() filled the box from it in the same order.
    // An index of -1, which stands for no selection, falls out at the range test.
    const auto settings = camera_->GetDefaultCanvasCaptureSettings();
    if (index < 0 || index >= settings.size())
        return;
    // The camera is stopped while its setting changes and then returned to the state it had, so
    // choosing a resolution does not start a stopped camera.
    const bool wasActive = camera_->Active();
    camera_->SetActive(false);
    camera_->SetCaptureSetting(settings.at(index));
    camera_->SetActive(wasActive);
}

void TCameraWin1::StrtStpBtnClick()
{
    if (StrtStpBtn->text() != kStart) {
        camera_->SetActive(false);
        StrtStpBtn->setText(kStart);
        return;
    }
    // The caption changes after this call returns, so if it throws, the button still offers to
    // start.
    camera_->SetActive(true); // says so when there is no camera
    StrtStpBtn->setText(kStop);
}

void TCameraWin1::CameraCmpnt1SampleBufferReady()
{
    // The view is a widget and may be touched on its own thread alone, so the signal has to arrive
    // there.
    Q_ASSERT(QThread::currentThread() == thread());
    // A frame signalled just before Stop arrives after it: a stopped picture holds still.
    if (!camera_->Active())
        return;
    // The camera gets the picture now on show to fill. If it returns false the view is not set, so
    // the last picture stays.
    QImage picture = Image1->image();
    if (camera_->SampleBufferToBitmap(picture, true))
        Image1->setImage(picture);
}

QStringList TCameraWin1::thumbnailNames() const
{
    QStringList names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names << thumbnailName(ListBox1->item(i));
    return names;
}

QString TCameraWin1::thumbnailName(const QListWidgetItem* item)
{
    return item->data(kNameRole).toString();
}

QImage TCameraWin1::thumbnailPicture(const QListWidgetItem* item)
{
    return item->data(kPictureRole).value<QImage>();
}

// The item keeps the picture at its full size, since saving reads it from there; the face has a
// scaled copy. The item is in the list from its construction on, which setItemWidget() needs, and
// the list then owns the face.
void TCameraWin1::addThumbnail(const QImage& picture, const QString& name)
{
    auto* item = new QListWidgetItem(ListBox1);
    item->setData(kNameRole, name);
    item->setData(kPictureRole, picture);
    item->setSizeHint(kFace);
    ListBox1->setItemWidget(item, thumbnailFace(picture, name, ListBox1));
}

void TCameraWin1::AddThmbBtnClick()
{
    // The name is made before the item is added, so the names passed in are those of the earlier
    // thumbnails.
    WKTHMBNAME = presentation::thumbName(Now(), thumbnailNames());
    addThumbnail(Image1->image(), WKTHMBNAME);
}

void TCameraWin1::SaveBtnClick()
{
    QListWidgetItem* chosen = ListBox1->currentItem();
    // The current item can be unselected, for example after a click with Ctrl held, and then
    // nothing is saved.
    if (ListBox1->count() == 0 || !chosen || !chosen->isSelected())
        return;
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Save Photo in ThumbNail to a Folder");
    req.filter = WKFILTER;
    req.fileName = state_.paths.WKDWNLD_PATH + thumbnailName(chosen);
    const QString path = platform::ui::dialogs().saveFile(this, req);
    if (path.isEmpty())
        return;
    // Throws on failure, so the label below reports a save that has really happened.
    savePicture(thumbnailPicture(chosen), path);
    Label1->setText(path + QStringLiteral(" Successfully Saved."));
}

void TCameraWin1::SaveAllBtnClick()
{
    if (ListBox1->count() == 0)
        return;
    platform::ui::FileDialogRequest req;
    req.title = QStringLiteral("Save All Photos in ThumbNails to Selected Folder");
    req.filter = WKFILTER;
    req.fileName = state_.paths.WKDWNLD_PATH + QStringLiteral("any name");
    const QString path = platform::ui::dialogs().saveFile(this, req);
    if (path.isEmpty())
        return;
    // Of the chosen path just the folder is used, with its delimiter, because the thumbnail names
    // are appended directly: "/d/any name" has to give "/d/". The max() matters because left()
    // with a negative length returns the whole path.
    const QString folder =
        path.left(std::max(0, catalogue::InStrRev(path, state_.paths.FILE_DELIM2)));
    for (int i = 0; i < ListBox1->count(); ++i) {
        const QListWidgetItem* item = ListBox1->item(i);
        // The format follows the thumbnail's own name, not the extension typed in the dialog. The
        // first failure ends the loop, and the pictures saved before it stay.
        savePicture(thumbnailPicture(item), folder + thumbnailName(item));
    }
}

void TCameraWin1::SelctBtnClick()
{
    if (ListBox1->count() == 0)
        return;
    // The names in the list are passed here too, although this picture gets no thumbnail.
    WKTHMBNAME = presentation::thumbName(Now(), thumbnailNames());
    // Unsaved edits of a disk picture are offered for its own file first; a file that cannot be
    // written stops here with the edits kept. An album item's or slide's edits get the editor's
    // close check below, and a closed editor holds no picture to ask about.
    if (PictEdit1 && PictEdit1->isVisible() && !PictEdit1->FRMALBUM_FLG && !PictEdit1->FRMSLS_FLG)
        PictEdit1->ChkSaveEdits();
    // The editor shows the live picture under a name of its own in the download folder; no
    // file is written until the editor saves. The current file is set first, so an editor
    // already open closes its own picture's period before this one starts.
    catalogue::CurrentFile& current = state_.current;
    current.CURRFILE_PATH = state_.paths.WKDWNLD_PATH + WKTHMBNAME;
    current.CURRFILE_NAME = WKTHMBNAME;
    // Both flags are cleared because the picture comes from neither an album nor a slide show,
    // whatever the current file was before.
    current.FRMALBUM_FLG = false;
    current.FRMSLS_FLG = false;
    if (auto* editor = PictEdit1.ensure())
        editor->LoadPicture(Image1->image());
    // Runs last, when the current file is set and the editor, if there is one, has its picture.
    // The callback is optional.
    if (selectAction_)
        selectAction_();
}

void TCameraWin1::HelpBtnClick()
{
    main_.ShowHelp();
}
