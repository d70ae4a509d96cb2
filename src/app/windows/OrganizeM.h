#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStatusBar;

namespace platform::ui {
class DblClickLineEdit;
class BindNavigator;
class BindScope;
class ImageView;
} // namespace platform::ui

class TOrganize1;
extern platform::ui::OnDemand<TOrganize1> Organize1;

// Window "Media and Document Info": the details of the catalogue's items of one kind, on its
// own table object over the item file, opened at the current item. Created once at start.
class TOrganize1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // Works on the catalogue's ItemWindowItems; the catalogue's item table is read again when
    // this window closes.
    TOrganize1(catalogue::SharedState& state, catalogue::MainServices& main,
               catalogue::Catalogue& catalogue, QWidget* parent = nullptr);
    ~TOrganize1() override;

    // An item was clicked on the Organize tab while this window is open: move its own item
    // table to the record of kind WKFROM whose Path is `path`; no such record changes nothing.
    void LocateItem(const QString& path);

    platform::TClientDataSet& ClientDataSet1; // this window's own table over "MediaD.cds"
    QString WKFROM = QStringLiteral("V");     // the kind shown; "Video" is ticked at first
    bool ORGANIZEM_FLG = false;               // true while the window is open

    platform::ui::BindNavigator* BindNavigator1;
    QLabel *Label34, *Label2;
    QLineEdit *Edit1, *Edit2, *Edit4;
    platform::ui::DblClickLineEdit *Edit3, *Edit5;
    QPlainTextEdit* Memo1;
    QGroupBox* GRPBOXALB;
    QRadioButton *RDDRAW, *RDTEXT, *RDVIDEO, *RDMUSIC;
    QComboBox *CMBPRIORITY, *CMBGROUP;
    platform::ui::ImageView* Image1;
    QStatusBar* StatusBar1;
    QLabel* Label1;
    // The clock of the stamps; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void FormShow() override;
    bool FormCloseQuery() override;
    void OpenItemTable();
    void ClientDataSet1NewRecord();
    void ClientDataSet1BeforePost();
    void Edit3Change();
    void Edit3DblClick();
    void Edit5DblClick();

private:
    QWidget* buildFields();
    void tickKind();
    void fillGroups();
    void showItemPicture();
    QString mediaDPath() const;

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& mainItems_;
    platform::ui::BindScope* bind_;
    bool createdWithoutFile_ = false;
    // The item whose picture is shown (ID, Path), so moving loads it only when it changes.
    std::optional<std::pair<int, QString>> pictured_;
    platform::ui::Instance<TOrganize1> instance_{Organize1, this};
};
