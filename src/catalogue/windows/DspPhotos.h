#pragma once

#include "catalogue/files/FolderListing.h"
#include "platform/ui/TileList.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

// Window "Display Files": the pictures of one folder as tiles, 50 directory entries at a time.
class TDspPhotos1 : public QWidget {
    Q_OBJECT
public:
    explicit TDspPhotos1(QWidget* parent = nullptr);
    ~TDspPhotos1() override;

    platform::ui::TileList* TileList1;
    QCheckBox* CHKAUTO;
    QLabel* Label1;
    QToolButton *TSelBtn, *TBackBtn, *TFrwdBtn, *TViewBtn;

    QStringList WkArr; // every file of the folder, in listing order
    int TOTPICTS = 0;
    int L1 = 0;
    int L2 = 0;

    void FormShow();
    void FormResize();
    void ShowThumbRange(int first, int afterLast);
    void AddThumbTile(const QString& path, const QString& name, const QString& picturePath);
    void TileList1TileClick(int index);
    void TSelBtnClick();
    void TBackBtnClick();
    void TFrwdBtnClick();
    void TViewBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void viewPicture(const QString& path);
};

// The extensions the thumbnail window shows as tiles.
bool isThumbnailPicture(const QString& path);

extern TDspPhotos1* DspPhotos1;
