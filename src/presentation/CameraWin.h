#pragma once

#include "platform/camera/CameraComponent.h"

#include "platform/ui/Window.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace catalogue {
class MainServices;
struct SharedState;
} // namespace catalogue
namespace platform::ui {
class ImageView;
}

class TCameraWin1;
extern platform::ui::OnDemand<TCameraWin1> CameraWin1;

// Window "Camera Capture Window", created once at start: the camera's live picture, snapshots
// as thumbnails, saving them, and handing the live picture to the editor.
class TCameraWin1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // selectAction is the Select tab's Select button, run after the live picture is handed over.
    TCameraWin1(catalogue::SharedState& state, catalogue::MainServices& main,
                std::function<void()> selectAction, QWidget* parent = nullptr);
    ~TCameraWin1() override;

    QToolButton *StrtStpBtn, *AddThmbBtn, *SaveBtn, *SaveAllBtn, *SelctBtn, *HelpBtn;
    QComboBox* CMBRES;
    platform::ui::ImageView* Image1; // the live picture
    QListWidget* ListBox1;           // the thumbnails
    QLabel* Label1;

    QString WKTHMBNAME;
    QString WKFILTER;

    // The clock of thumbnail names; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    // Installs the camera (the first capture device at start); the settings list follows at the
    // next showing.
    void SetCamera(std::unique_ptr<platform::camera::TCameraComponent> camera);
    platform::camera::TCameraComponent& CameraCmpnt1() { return *camera_; }

    void FormCreate();
    void FormShow() override;
    void CMBRESChange(int index);
    void StrtStpBtnClick();
    void CameraCmpnt1SampleBufferReady();
    void AddThmbBtnClick();
    void SaveBtnClick();
    void SaveAllBtnClick();
    void SelctBtnClick();
    void HelpBtnClick();

    // A thumbnail's name and picture.
    static QString thumbnailName(const QListWidgetItem* item);
    static QImage thumbnailPicture(const QListWidgetItem* item);

private:
    void buildControls();
    void addThumbnail(const QImage& picture, const QString& name);
    QStringList thumbnailNames() const;

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    std::function<void()> selectAction_;
    std::unique_ptr<platform::camera::TCameraComponent> camera_;
    platform::ui::Instance<TCameraWin1> instance_{CameraWin1, this};
};
