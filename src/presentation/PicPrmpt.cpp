/*
 * Asks for the strength, angle or size of one photo adjustment and previews it on a reduced copy,
 * leaving the editor's picture as it is. The editor names the adjustment in FRMEDIT_FLG before the
 * window is shown, and FormShow sets up either the slider or the two size boxes for it. Slider
 * moves start a timer whose handler redraws the preview from the untouched copy. The answer goes
 * back through the editor's CANCEL_FLG, which means cancelled unless OK was pressed.
 */
#include "presentation/PicPrmpt.h"

#include "presentation/PictEdit.h"
#include "presentation/editor/Adjustments.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

using namespace presentation::editor;

platform::ui::OnDemand<TPictPrmt1> PictPrmt1;

namespace {

constexpr QSize kPreviewSize(241, 103);

// The pixels the preview can show, at the screen's pixel ratio.
QImage previewCopy(const QImage& picture, qreal ratio)
{
    const QSize box = kPreviewSize * ratio;
    if (picture.width() <= box.width() && picture.height() <= box.height())
        return picture;
    return picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TPictPrmt1::TPictPrmt1(TPictEdit1& editor) : Window(&editor, Qt::Dialog), editor_(editor)
{
    setObjectName(QStringLiteral("PictPrmt1"));
    setWindowTitle(QStringLiteral("Photo Settings"));
    setModal(true);
    setFixedSize(320, 186);

    Image1 = new platform::ui::ImageView(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(kPreviewSize);
    TrackBar1 = new QSlider(Qt::Horizontal, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setFixedWidth(219);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    SPWIDTH = new QSpinBox(this);
    SPWIDTH->setObjectName(QStringLiteral("SPWIDTH"));
    // The range must come before the value: a spin box starts with a maximum of 99 and would cut
    // 640 down to it. The handlers are connected further below, so these first values do not set
    // them off.
    SPWIDTH->setRange(0, 4800);
    SPWIDTH->setValue(640);
    SPWIDTH->hide();
    SPHEIGHT = new QSpinBox(this);
    SPHEIGHT->setObjectName(QStringLiteral("SPHEIGHT"));
    SPHEIGHT->setRange(0, 2400);
    SPHEIGHT->setValue(480);
    SPHEIGHT->hide();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setToolTip(QStringLiteral("Select"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Close Window"));
    HelpBtn = new QPushButton(QStringLiteral("Help"), this);
    HelpBtn->setObjectName(QStringLiteral("HelpBtn"));

    auto* sizes = new QHBoxLayout;
    sizes->addWidget(SPWIDTH);
    sizes->addWidget(SPHEIGHT);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(HelpBtn);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(Image1);
    left->addWidget(TrackBar1, 0, Qt::AlignHCenter);
    left->addLayout(sizes);
    left->addWidget(Label1);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addLayout(buttons);

    // Slider moves that arrive in one round of events draw one preview.
    previewTimer_ = new QTimer(this);
    previewTimer_->setSingleShot(true);
    previewTimer_->setInterval(0);
    using platform::ui::connectGuarded;
    connectGuarded(previewTimer_, &QTimer::timeout, this, &TPictPrmt1::TrackBar1Change);
    // The overload without arguments is chosen on purpose, because start(int) would take the
    // slider's value as the interval. Each move restarts the timer, which fires once the waiting
    // events are done.
    connect(TrackBar1, &QSlider::valueChanged, previewTimer_, qOverload<>(&QTimer::start));
    connectGuarded(SPWIDTH, &QSpinBox::valueChanged, this, &TPictPrmt1::SPWIDTHChange);
    connectGuarded(SPHEIGHT, &QSpinBox::valueChanged, this, &TPictPrmt1::SPHEIGHTChange);
    connectGuarded(OKBtn, &QPushButton::clicked, this, &TPictPrmt1::OKBtnClick);
    connectGuarded(CancelBtn, &QPushButton::clicked, this, &TPictPrmt1::CancelBtnClick);
    connectGuarded(HelpBtn, &QPushButton::clicked, this, &TPictPrmt1::HelpBtnClick);
}

void TPictPrmt1::FormShow()
{
    SKIP_FLG = false;
    // Set at every showing, so closing the window in any way other than OK counts as a cancel.
    editor_.CANCEL_FLG = true;
    SPWIDTH->hide();
    SPHEIGHT->hide();
    TrackBar1->show();
    const QImage& picture = editor_.Image1->image();
    const Adjustment* a =
        adjustmentFor(editor_.FRMEDIT_FLG.isEmpty() ? QChar() : editor_.FRMEDIT_FLG[0]);
    // With an empty or unknown flag the window keeps its former label, title and preview.
    if (!a)
        return;
    Label1->setText(QString::fromLatin1(a->label));
    if (a->route == ResultRoute::Resize) {
        TrackBar1->hide();
        // Without the flag, setting the width would make SPWIDTHChange work out a height, and
        // setting the height would then change the width again.
        SKIP_FLG = true; // the boxes show the picture's own size
        SPWIDTH->setValue(picture.width());
        SPHEIGHT->setValue(picture.height());
        SKIP_FLG = false;
        SPWIDTH->show();
        SPHEIGHT->show();
        // The preview shows the picture being resized, not what an earlier adjustment left.
        source_ = previewCopy(picture, devicePixelRatioF());
        Image1->setImage(source_);
    } else {
        {
            const QSignalBlocker block(TrackBar1); // the preview is reset just below
            // The limits go in before the value, which would otherwise be held to the range of the
            // adjustment shown last.
            TrackBar1->setMinimum(sliderPosition(a->minimum));
            TrackBar1->setMaximum(sliderPosition(a->maximum));
            TrackBar1->setValue(sliderPosition(a->start));
        }
        // Drops a preview still waiting from an earlier move. It would replace the plain picture
        // set below and mark the preview as touched.
        previewTimer_->stop();
        source_ = previewCopy(picture, devicePixelRatioF());
        Image1->setImage(source_);
        previewTouched_ = false;
    }
    setWindowTitle(QStringLiteral("Photo Settings - ") + Label1->text());
}

// Gives the slider in the adjustment's own units, the way back from the positions FormShow sets
// through sliderPosition.
double TPictPrmt1::SliderValue() const
{
    return sliderValue(TrackBar1->value());
}

// Starts from source_ each time, not from the preview on screen, so successive moves do not add
// up. An adjustment with neither a filter nor the Rotate route shows the plain copy.
void TPictPrmt1::TrackBar1Change()
{
    // Matters when this is called directly while a timer shot is pending, as the same preview
    // would be drawn twice.
    previewTimer_->stop();
    const Adjustment* a =
        adjustmentFor(editor_.FRMEDIT_FLG.isEmpty() ? QChar() : editor_.FRMEDIT_FLG[0]);
    QImage preview = source_;
    previewTouched_ = true;
    try {
        if (a && a->filter)
            preview = applyFilter(*a, source_, SliderValue());
        else if (a && a->route == ResultRoute::Rotate)
            preview = rotatePicture(source_, SliderValue());
    } catch (const std::exception&) {
        preview = source_; // the unchanged picture
    }
    Image1->setImage(preview);
}

// Lets the height follow the width. The sides come from the editor's full picture, because source_
// may be reduced and its rounded sides would give a less exact ratio.
void TPictPrmt1::SPWIDTHChange()
{
    if (SKIP_FLG)
        return;
    // Keeps the change of SPHEIGHT from coming back through SPHEIGHTChange, where rounding could
    // alter the width just typed.
    SKIP_FLG = true;
    SPHEIGHT->setValue(followingSide(editor_.Image1->image().size(), SPWIDTH->value(), false));
    SKIP_FLG = false;
}

void TPictPrmt1::SPHEIGHTChange()
{
    if (SKIP_FLG)
        return;
    SKIP_FLG = true;
    SPWIDTH->setValue(followingSide(editor_.Image1->image().size(), SPHEIGHT->value(), true));
    SKIP_FLG = false;
}

void TPictPrmt1::OKBtnClick()
{
    // Both flags are set before close(), so whatever runs on closing already finds the answer.
    editor_.CANCEL_FLG = false;
    editor_.NEEDSAVE_FLG = true;
    close();
}

// Needs no flag of its own, as CANCEL_FLG still holds the true set by FormShow.
void TPictPrmt1::CancelBtnClick()
{
    close();
}
