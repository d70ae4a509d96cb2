/*
 * Offers a picture, a text and a media view in three tabs that share one label. Since the label
 * holds one text at a time, FormActivate stores it for the current tab and TabControl1Change
 * brings back the one stored for the tab just chosen. A double click on the picture switches its
 * scaling, and one on the media view starts or stops the player.
 */
#include "app/windows/DspFile.h"

#include "app/Tabs.h"

#include <QEvent>
#include <QStatusBar>
#include <QVBoxLayout>

platform::ui::OnDemand<TDspFile1> DspFile1;

using platform::ui::connectGuarded;
using platform::ui::guarded;

TDspFile1::TDspFile1(catalogue::MainServices& main, QWidget* parent) : Window(parent), main_(main)
{
    setObjectName(QStringLiteral("DspFile1"));
    setWindowTitle(QStringLiteral("View Files"));
    resize(800, 600);

    auto* bar = new QToolBar(this);
    TSelBtn = catalogue::toolButton(bar, "TSelBtn", "Select");
    TCloseBtn = catalogue::toolButton(bar, "TCloseBtn", "Close");

    TabControl1 = new QTabWidget(this);
    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Image1DblClick switches between Original and Stretch, so the first double click stretches
    // the picture.
    Image1->setWrapMode(platform::ui::WrapMode::Original);
    TabItem1 = Image1;
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFont(QFont(QStringLiteral("MS Sans Serif")));
    TabItem2 = Memo1;
    MediaPlayerControl1 = new QWidget(this);
    MediaPlayerControl1->setObjectName(QStringLiteral("MediaPlayerControl1"));
    TabItem3 = MediaPlayerControl1;
    MediaPlayerControl1->installEventFilter(this);
    // The order of these calls gives the tabs the numbers 0, 1 and 2, which index the arrays in
    // FormActivate and TabControl1Change. A tab added or moved here needs the same change there.
    TabControl1->addTab(TabItem1, QStringLiteral("Photos"));
    TabControl1->addTab(TabItem2, QStringLiteral("Text"));
    TabControl1->addTab(TabItem3, QStringLiteral("Multimedia"));

    Label1 = new QLabel(QStringLiteral("."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* status = new QStatusBar(this);
    status->addWidget(Label1, 1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addWidget(TabControl1, 1);
    v->addWidget(status);

    // Connected after the tabs are added, because adding the first one makes it current and would
    // already call the handler.
    connectGuarded(TabControl1, &QTabWidget::currentChanged, this, &TDspFile1::TabControl1Change);
    connectGuarded(Image1, &platform::ui::ImageView::doubleClicked, this,
                   &TDspFile1::Image1DblClick);
    connectGuarded(TSelBtn, &QToolButton::clicked, this, &TDspFile1::TSelBtnClick);
    connectGuarded(TCloseBtn, &QToolButton::clicked, this, &TDspFile1::TCloseBtnClick);
}

// A double click or tap on the media view is its play/stop gesture.
bool TDspFile1::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == MediaPlayerControl1 &&
        (e->type() == QEvent::MouseButtonDblClick || e->type() == QEvent::Gesture))
        guarded(this, [this] { MediaPlayerControl1Gesture(); });
    return QWidget::eventFilter(watched, e);
}

void TDspFile1::FormShow()
{
    Label1->setText(main_.Status());
}

// A showing sets the label from the main window's status before the activation that comes with it,
// so that status is what gets stored for the current tab.
void TDspFile1::FormActivate()
{
    QString* remembered[] = {&PHOTO_FILE, &TEXT_FILE, &MEDIA_FILE};
    const int tab = TabControl1->currentIndex();
    if (tab >= 0 && tab < 3)
        *remembered[tab] = Label1->text();
}

void TDspFile1::TabControl1Change()
{
    const QString* remembered[] = {&PHOTO_FILE, &TEXT_FILE, &MEDIA_FILE};
    // The index is -1 when there is no current tab; the label then keeps its text.
    const int tab = TabControl1->currentIndex();
    if (tab >= 0 && tab < 3)
        Label1->setText(*remembered[tab]);
}

void TDspFile1::Image1DblClick()
{
    using platform::ui::WrapMode;
    Image1->setWrapMode(Image1->wrapMode() == WrapMode::Original ? WrapMode::Stretch
                                                                 : WrapMode::Original);
}

void TDspFile1::MediaPlayerControl1Gesture()
{
    // Without a player the gesture does nothing.
    if (!MediaPlayer1)
        return;
    if (MediaPlayer1->IsPlaying())
        MediaPlayer1->Stop();
    else
        MediaPlayer1->Play();
}

// The window object is kept after closing, so a player left running could go on behind a hidden
// window.
void TDspFile1::FormClose()
{
    if (MediaPlayer1)
        MediaPlayer1->Stop();
}

void TDspFile1::TSelBtnClick()
{
    main_.ShowOrganizeTab();
    close();
}

void TDspFile1::TCloseBtnClick()
{
    close();
}
