#pragma once

#include "catalogue/files/FolderListing.h"
#include "catalogue/state/MainServices.h"
#include "platform/ui/TileList.h"
#include "platform/ui/Window.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class TDspPhotos1;
extern platform::ui::OnDemand<TDspPhotos1> DspPhotos1;

// Window "Display Files": the pictures of one folder as tiles, 50 directory entries at a time.
class TDspPhotos1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    explicit TDspPhotos1(catalogue::MainServices& main, QWidget* parent = nullptr);

    platform::ui::TileList* TileList1;
    QCheckBox* CHKAUTO;
    QLabel* Label1;
    QToolButton *TSelBtn, *TBackBtn, *TFrwdBtn, *TViewBtn;

    QStringList WkArr; // every file of the folder, in listing order
    int TOTPICTS = 0;
    int L1 = 0;
    int L2 = 0;

    void FormShow() override;
    void FormResize();
    void ShowThumbRange(int first, int afterLast);
    void AddThumbTile(const QString& path, const QString& name, const QString& picturePath);
    void TileList1TileClick(int index);
    void TileList1CustomizeTile(platform::ui::Tile& tile) const;
    void TSelBtnClick();
    void TBackBtnClick();
    void TFrwdBtnClick();
    void TViewBtnClick();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void viewPicture(const QString& path);

    catalogue::MainServices& main_;
    platform::ui::Instance<TDspPhotos1> instance_{DspPhotos1, this};
};

// The extensions the thumbnail window shows as tiles.
bool isThumbnailPicture(const QString& path);
