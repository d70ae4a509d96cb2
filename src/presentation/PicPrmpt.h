#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class TPictEdit1;

class TPictPrmt1;
extern platform::ui::OnDemand<TPictPrmt1> PictPrmt1;

// Modal window "Photo Settings", created once at start: the slider (or, for Resize, the width
// and height boxes) and a preview of the adjustment the editor's FRMEDIT_FLG names. The preview
// works on a copy of the editor's picture reduced to the preview's size, so a slider move costs
// the same on any picture; the editor applies the value at full size once, after OK.
class TPictPrmt1 : public platform::ui::Window<QDialog> {
    Q_OBJECT
public:
    // Its dialogs' parent and the picture it previews come from editor.
    explicit TPictPrmt1(TPictEdit1& editor);

    platform::ui::ImageView* Image1;
    QSlider* TrackBar1;
    QLabel* Label1;
    QSpinBox *SPWIDTH, *SPHEIGHT;
    QPushButton *OKBtn, *CancelBtn, *HelpBtn;
    bool SKIP_FLG = false;

    void FormShow() override;
    void TrackBar1Change();
    void SPWIDTHChange();
    void SPHEIGHTChange();
    void OKBtnClick();
    void CancelBtnClick();
    void HelpBtnClick() {}

    // The slider's value in the adjustment's own units.
    double SliderValue() const;
    // Whether the preview was filtered since the showing (a showing resets it).
    bool PreviewTouched() const { return previewTouched_; }

private:
    TPictEdit1& editor_;
    QImage source_; // the editor's picture at preview size
    bool previewTouched_ = false;
    QTimer* previewTimer_ = nullptr;
    platform::ui::Instance<TPictPrmt1> instance_{PictPrmt1, this};
};
