/*
 * Plays files one after another and keeps the controls in step with the player. The open dialog
 * and the catalogue's lists both fill the play list and then hand its current path to PlayFile,
 * the one place here that opens a file. From then on two timers do the work: one copies the
 * position to the slider, the other lets the list advance. The volume slider runs opposite to the
 * player's volume, so each crossing between them subtracts from 1. Capturing a frame writes it to
 * disk and makes it the current file in the shared state.
 */
#include "presentation/MediaPlay.h"
#include "platform/ui/ToolButtons.h"

#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/media/Log.h"
#include "platform/media/MediaEngine.h"
#include "platform/media/VideoWidget.h"
#include "platform/os/AtomicFile.h"
#include "platform/table/ClientDataSet.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

platform::ui::OnDemand<TMediaPlay1> MediaPlay1;

using platform::media::lcMedia;
using platform::ui::connectGuarded;

namespace {

// Pairs of a caption and its patterns, all parted by bars. The two literals join into one string,
// so the bar that ends the first is needed to part the second pair from the third.
const char* const kOpenFilter =
    "Music Files|*.mp3;*.wav;*.mid;*.rmi;*.wma|Video Files|*.mp4;*.Mpg;*.mov;*.flv;*.wmv|"
    "Music and Video Files|*.mp3;*.wav;*.mid;*.rmi;*.wma;*.mp4;*.Mpg;*.mov;*.flv;*.wmv";

// Negative times become 0, and 2.5 seconds become 2500. An int holds a little over 24 days in
// milliseconds.
int milliseconds(double seconds)
{
    return int(std::lround(std::max(0.0, seconds) * 1000.0));
}

} // namespace

TMediaPlay1::TMediaPlay1(catalogue::SharedState& state, catalogue::MainServices& main,
                         platform::TClientDataSet& items, platform::TClientDataSet& headers,
                         QWidget* parent)
    : Window(parent), state_(state), main_(main), items_(items), headers_(headers)
{
    setObjectName(QStringLiteral("MediaPlay1"));
    setWindowTitle(QStringLiteral("Multimedia Player"));
    resize(528, 489);
    // The controls come first because the engine is given MediaPlayerControl1 as its video sink
    // and the connections need every button, slider and timer to exist.
    buildControls();

    auto engine = std::make_unique<platform::media::MediaEngine>();
    engine->SetVideoSink(MediaPlayerControl1);
    MediaPlayer1 = std::move(engine);

    connectGuarded(VidOpnBtn, &QToolButton::clicked, this, &TMediaPlay1::VidOpnBtnClick);
    connectGuarded(PlayBtn, &QToolButton::clicked, this, &TMediaPlay1::PlayBtnClick);
    connectGuarded(StopBtn, &QToolButton::clicked, this, &TMediaPlay1::StopBtnClick);
    connectGuarded(StepFrwdBtn, &QToolButton::clicked, this, &TMediaPlay1::StepFrwdBtnClick);
    connectGuarded(SlowBtn, &QToolButton::clicked, this, &TMediaPlay1::SlowBtnClick);
    connectGuarded(FastBtn, &QToolButton::clicked, this, &TMediaPlay1::FastBtnClick);
    connectGuarded(CaptureBtn, &QToolButton::clicked, this, &TMediaPlay1::CaptureBtnClick);
    connectGuarded(ImageVLstGo, &QToolButton::clicked, this, &TMediaPlay1::ImageVLstGoClick);
    connectGuarded(TrackBar2, &QSlider::valueChanged, this, &TMediaPlay1::TrackBar2Change);
    connectGuarded(Timer1, &QTimer::timeout, this, &TMediaPlay1::Timer1Timer);
    connectGuarded(Timer2, &QTimer::timeout, this, &TMediaPlay1::Timer2Timer);
    FormCreate();
}

// The player's threads are joined before the view they draw into goes.
TMediaPlay1::~TMediaPlay1()
{
    MediaPlayer1.reset();
}

void TMediaPlay1::buildControls()
{
    auto* bar = new QToolBar(this);
    VidOpnBtn = platform::ui::toolButton(bar, "VidOpnBtn", QStringLiteral("Open"),
                                         QStringLiteral("Open Files with Open Dialog"));
    PlayBtn = platform::ui::toolButton(bar, "PlayBtn", QStringLiteral("Play"),
                                       QStringLiteral("Play Video"));
    StopBtn = platform::ui::toolButton(bar, "StopBtn", QStringLiteral("Stop"),
                                       QStringLiteral("Stop Playing Video"));
    StepFrwdBtn = platform::ui::toolButton(bar, "StepFrwdBtn", QStringLiteral("Step Next"));
    SlowBtn = platform::ui::toolButton(bar, "SlowBtn", QStringLiteral("Slower"));
    FastBtn = platform::ui::toolButton(bar, "FastBtn", QStringLiteral("Faster"));
    CaptureBtn = platform::ui::toolButton(bar, "CaptureBtn", QStringLiteral("Capture"));

    auto* listBar = new QToolBar(this);
    CMBVPLST = new QComboBox(listBar);
    CMBVPLST->setObjectName(QStringLiteral("CMBVPLST"));
    CMBVPLST->setToolTip(QStringLiteral("Select PlayList"));
    CMBVPLST->setMinimumWidth(160);
    listBar->addWidget(CMBVPLST);
    ImageVLstGo = platform::ui::toolButton(listBar, "ImageVLstGo", QStringLiteral("\u25B6"),
                                           QStringLiteral("Run PlayList"));

    MediaPlayerControl1 = new platform::media::VideoWidget(this);
    MediaPlayerControl1->setObjectName(QStringLiteral("MediaPlayerControl1"));
    MediaPlayerControl1->setMinimumSize(160, 120);

    TrackBar2 = new QSlider(Qt::Vertical, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    TrackBar2->setToolTip(QStringLiteral("Volume"));
    TrackBar2->setRange(0, 100);
    TrackBar2->setInvertedAppearance(true); // 0, full volume, at the top
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // An empty range until PlayFile knows a duration, so the slider rests at 0.
    TrackBar1->setRange(0, 0);

    Label1 = new QLabel(QStringLiteral("."), this);
    Label1->setObjectName(QStringLiteral("Label1"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(3000);
    // The timers may start before the player exists: they fire only from the event loop, which
    // cannot run until the constructor has returned.
    Timer1->start();
    Timer2->start();

    auto* picture = new QHBoxLayout;
    picture->addWidget(MediaPlayerControl1, 1);
    picture->addWidget(TrackBar2);
    auto* lists = new QHBoxLayout;
    lists->addWidget(Label1, 1);
    lists->addWidget(listBar);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->addWidget(bar);
    v->addLayout(picture, 1);
    v->addWidget(TrackBar1);
    v->addLayout(lists);
}

void TMediaPlay1::FormCreate()
{
    list = {};
}

// Refills the box from the header table at each showing, so lists added or renamed since then
// appear. Only headers of type M or V are offered. The play list is emptied too, so an earlier
// selection does not carry on advancing.
void TMediaPlay1::FormShow()
{
    CMBVPLST->clear();
    if (headers_.Active()) {
        for (headers_.First(); !headers_.Eof(); headers_.Next()) {
            const QString type = headers_.FieldByName(QStringLiteral("MediaType")).AsString();
            if (type == u"M" || type == u"V")
                CMBVPLST->addItem(headers_.FieldByName(QStringLiteral("MediaList")).AsString());
        }
    }
    presentation::clearEntries(list);
}

// Pauses without closing the file, so Play can go on from the same place after the window is shown
// again.
void TMediaPlay1::FormClose()
{
    MediaPlayer1->Pause();
}

void TMediaPlay1::setPositionRange(double seconds)
{
    TrackBar1->setMaximum(milliseconds(seconds));
}

// Closes the file that is open, opens the new one and starts it at normal speed. When opening
// throws, the steps after it are skipped, so the label and the slider's range keep their former
// values.
void TMediaPlay1::PlayFile(const QString& path)
{
    platform::media::MediaPlayer& p = *MediaPlayer1;
    try {
        // A duration above 0 is the sign that a file is open and has to be closed first.
        if (p.Duration() > 0) {
            p.Pause();
            p.CloseMovie();
        }
        p.Options().clear();
        p.OpenMovie(path, false, true);
        setPositionRange(p.Duration());
        // Shows the player's volume on the slider. If the slider moves, TrackBar2Change sends the
        // value back rounded to hundredths: a volume of 0.754 gives position 25 and returns as
        // 0.75.
        SetTrackBar2Value(1.0 - p.Volume());
        Label1->setText(path);
        p.Play();
        // Both filters are set for factor 1.0, so a speed chosen for the previous file does not
        // carry over, and picture and sound start at the same rate.
        p.SetVideoFilters(presentation::videoSpeedFilter(1.0));
        p.SetAudioFilters(presentation::audioSpeedFilter(1.0));
    } catch (const std::exception& e) {
        // Starting a file is silent: a file that cannot play leaves the player closed and
        // the list moves on at its next advance.
        qCInfo(lcMedia) << e.what();
    }
}

void TMediaPlay1::VidOpnBtnClick()
{
    platform::ui::FileDialogRequest req;
    req.filter = QString::fromLatin1(kOpenFilter);
    req.multiple = true;
    const QStringList chosen = platform::ui::dialogs().openFiles(this, req);
    // A cancelled dialog leaves the play list and the running file as they are.
    if (chosen.isEmpty())
        return;
    presentation::replaceEntries(list, chosen);
    PlayFile(list.CURRENT_PATh);
}

void TMediaPlay1::ImageVLstGoClick()
{
    RunPlayList();
}

// Turns the selected catalogue list into the play list and starts it. Paths that fail isUsablePath
// are left out here, so the list never holds them.
void TMediaPlay1::RunPlayList()
{
    // An editable selection is not assumed: with no lists, or none selected, the current play list
    // goes on.
    if (CMBVPLST->count() == 0 || CMBVPLST->currentIndex() < 0)
        return;
    presentation::clearEntries(list);
    // The index puts the records of one list in order of Name, which becomes the order of play.
    items_.SetIndexFieldNames(QStringLiteral("MediaList;Name"));
    items_.SetFilter(platform::FilterText(QStringLiteral("MediaList"), CMBVPLST->currentText()));
    items_.SetFiltered(true);
    QStringList paths;
    for (items_.First(); !items_.Eof(); items_.Next()) {
        const QString path = items_.FieldByName(QStringLiteral("Path")).AsString();
        if (presentation::isUsablePath(path))
            paths << path;
    }
    // The table belongs to the main window as well, so the filter text is taken off as soon as the
    // paths are collected.
    items_.SetFilter(QString());
    if (!presentation::replaceEntries(list, paths)) {
        // A list without a usable path opens nothing.
        list.MPLAY_CTN = 0;
        list.MEDIA_CTN = -1;
        list.CURRENT_PATh.clear();
    }
    PlayFile(list.CURRENT_PATh);
}

// Moves the slider only. No handler is connected to TrackBar1, so this does not seek, and a
// position past the maximum is held at the end.
void TMediaPlay1::Timer1Timer()
{
    TrackBar1->setValue(milliseconds(MediaPlayer1->Position()));
}

void TMediaPlay1::Timer2Timer()
{
    // The label changes only when advance returns an entry; on the other ticks it keeps its text.
    if (const auto entry = presentation::advance(list, *MediaPlayer1))
        Label1->setText(*entry);
}

void TMediaPlay1::PlayBtnClick()
{
    MediaPlayer1->Play();
}

void TMediaPlay1::StopBtnClick()
{
    MediaPlayer1->Pause();
}

void TMediaPlay1::StepFrwdBtnClick()
{
    MediaPlayer1->StepForward();
}

// Position and Duration are seconds of the file at every speed, so the slider keeps the file's
// length as its range.
void TMediaPlay1::changeSpeed(double factor)
{
    setPositionRange(MediaPlayer1->Duration());
    presentation::setSpeed(*MediaPlayer1, factor);
}

void TMediaPlay1::SlowBtnClick()
{
    changeSpeed(presentation::kSlower);
}

void TMediaPlay1::FastBtnClick()
{
    changeSpeed(presentation::kFaster);
}

double TMediaPlay1::TrackBar2Value() const
{
    return TrackBar2->value() / 100.0;
}

// Rounds rather than truncates: 0.29 * 100 comes out just below 29 in floating point and would
// otherwise land on 28. The slider itself holds values to 0 to 100.
void TMediaPlay1::SetTrackBar2Value(double value)
{
    TrackBar2->setValue(int(std::lround(value * 100.0)));
}

// Runs for moves by the user and by SetTrackBar2Value alike. Position 25 gives a volume of 0.75.
void TMediaPlay1::TrackBar2Change()
{
    MediaPlayer1->SetVolume(1.0 - TrackBar2Value());
}

// Saves the shown frame as a.bmp under ROOTPATH, replacing the previous capture, and passes it to
// the main services.
void TMediaPlay1::CaptureBtnClick()
{
    const QImage frame = MediaPlayer1->Frame();
    if (frame.isNull())
        return; // nothing shown yet
    // The picture is encoded in memory first, so a failed encoding throws before the file on disk
    // or the current file in the shared state has changed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!frame.save(&buffer, "BMP"))
        throw platform::Error("The picture on screen could not be made into a BMP file.");
    const QString name = QStringLiteral("a.bmp");
    const QString path = state_.paths.ROOTPATH + state_.paths.FILE_DELIM + name;
    platform::os::writeFileAtomically(path, bytes);

    // The editor shows the capture as a file of its own: its saves go there, never into the
    // video or an album item.
    catalogue::CurrentFile& current = state_.current;
    // Filled in before ProcessFile and ProcessFile2 run, so the shared state already names the
    // capture during both calls.
    current.CURRFILE_PATH = path;
    current.CURRFILE_NAME = name;
    current.FRMALBUM_FLG = false;
    current.FRMSLS_FLG = false;
    main_.ProcessFile(path);
    main_.ProcessFile2(path);
}
