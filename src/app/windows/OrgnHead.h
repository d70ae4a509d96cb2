#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/organize/HeaderLogic.h"
#include "catalogue/state/MainServices.h"
#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;

namespace platform::ui {
class BindNavigator;
class BindScope;
} // namespace platform::ui

class TOrgnHead1;
extern platform::ui::OnDemand<TOrgnHead1> OrgnHead1;

// Window "Create New Photo Album or Play List": a new album or play list, or the name and
// description of existing ones, on its own table object over the header file. Created once at
// start.
class TOrgnHead1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    // Works on the catalogue's HeaderWindowHeaders; the catalogue's header table is read again
    // when this window closes.
    TOrgnHead1(catalogue::SharedState& state, catalogue::MainServices& main,
               catalogue::Catalogue& catalogue, QWidget* parent = nullptr);
    ~TOrgnHead1() override;

    platform::TClientDataSet& ClientDataSet2; // this window's own table over "MediaH.cds"
    platform::ui::BindNavigator* BindNavigator1;
    QLabel *Label34, *Label31, *Label32;
    QLineEdit *Edit1, *Edit2;
    QGroupBox* GRPBOXALB;
    QRadioButton *RDALBM, *RDTEXT, *RDVIDEO, *RDMUSIC;
    QStatusBar* StatusBar1;
    // The clock of the stamps; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void FormShow() override;
    bool FormCloseQuery() override;
    void AppendHeader();
    void ClientDataSet2NewRecord();
    void ClientDataSet2BeforePost();
    void RDALBMChange();
    void RDVIDEOChange();
    void RDMUSICChange();
    void RDTEXTChange();

private:
    void kindChange(QRadioButton* button, catalogue::MediaKind kind);
    qint64& counterOf(catalogue::MediaKind kind);
    void showRecordKind();

    catalogue::SharedState& state_;
    catalogue::MainServices& main_;
    platform::TClientDataSet& mainHeaders_;
    platform::ui::BindScope* bind_;
    // What the last new record got, to drop it when the user left it so.
    std::optional<catalogue::organize::HeaderFields> newDefaults_;
    bool createdWithoutFile_ = false;
    bool showingKind_ = false;
    platform::ui::Instance<TOrgnHead1> instance_{OrgnHead1, this};
};
