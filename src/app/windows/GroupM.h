#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/organize/Groups.h"
#include "catalogue/state/SharedState.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/Window.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QToolButton;

namespace platform::ui {
class DblClickLineEdit;
class BindGrid;
class BindScope;
} // namespace platform::ui

class TGroup1;
extern platform::ui::OnDemand<TGroup1> Group1;

// Puts the group names into a group list (the Organize tab's CMBGROUP): the first chosen when
// names.chooseFirst, none chosen otherwise.
void showGroupNames(QComboBox* combo, const catalogue::organize::GroupNames& names);

// Opens "Groups.cds" of the data folder into groups (the catalogue's group table), making the
// default groups on a first start; the names to show in a group list.
catalogue::organize::GroupNames openGroups(const catalogue::SharedState& state,
                                           platform::TClientDataSet& groups, const QDateTime& now);

// Window "Group Maintenance": the groups items may carry, in "Groups.cds". The start code fills
// the main window's group list with openGroups; the window is made when first shown.
class TGroup1 : public platform::ui::Window<QWidget> {
    Q_OBJECT
public:
    using NamesShown = std::function<void(const catalogue::organize::GroupNames&)>;
    // The group table is the catalogue's, and a group its item table still uses is not
    // deleted; showNames fills the main window's group list after each opening of the table.
    TGroup1(catalogue::SharedState& state, catalogue::Catalogue& catalogue, NamesShown showNames,
            QWidget* parent = nullptr);

    platform::TClientDataSet& ClientDataSet1; // "Groups.cds"
    platform::ui::BindGrid* Grid1;
    QSplitter* Splitter1;
    QLineEdit *Edit1, *Edit2;
    platform::ui::DblClickLineEdit* Edit3;
    QLabel* Label3;
    QToolButton *AddBtn, *EdtBtn, *SavBtn, *DeltBtn;
    // The clock of the stamps; tests replace it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

    void OpenDataFile();
    void FormShow() override;
    void FormClose() override;
    void AddBtnClick();
    void EdtBtnClick();
    void SavBtnClick();
    void DeltBtnClick();
    void Edit3DblClick();
    void ClientDataSet1BeforePost();

private:
    QWidget* buildEditor();

    catalogue::SharedState& state_;
    platform::TClientDataSet& mainItems_;
    NamesShown showNames_;
    platform::ui::BindScope* bind_;
    platform::ui::Instance<TGroup1> instance_{Group1, this};
};
