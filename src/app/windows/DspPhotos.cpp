/*
 * Lists the files of a folder and shows those that are pictures as tiles, one range of directory
 * entries at a time. FormShow takes the folder from main_.Status(), fills WkArr and sets the range
 * L1 to L2; the Prior and Forward handlers move that range, and ShowThumbRange turns it into
 * tiles. Each tile carries its full path in DataString, which the click and View handlers pass to
 * viewPicture for display in DspFile1. Select hands a path to main_ and closes the window.
 */
#include "app/windows/DspPhotos.h"

#include "platform/os/Error.h"

#include "app/windows/DspFile.h"
#include "catalogue/files/FileKinds.h"
#include "platform/ui/ToolButtons.h"
#include "presentation/PictEdit.h"

#include <QApplication>
#include <QDir>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <functional>

platform::ui::OnDemand<TDspPhotos1> DspPhotos1;

using platform::ui::connectGuarded;

bool isThumbnailPicture(const QString& path)
{
    // The extensions are in upper case with their dot, so a name is matched whatever its case:
    // "cat.jpg" and "CAT.JPG" both count as ".JPG". The list is built once, on the first call.
    static const QStringList shown = {".JPG", ".JPEG", ".GIF", ".PNG", ".J2K", ".BMP", ".TIF"};
    return shown.contains(catalogue::upperExtension(path));
}

TDspPhotos1::TDspPhotos1(catalogue::MainServices& main, QWidget* parent)
    : Window(parent), main_(main)
{
    setObjectName(QStringLiteral("DspPhotos1"));
    setWindowTitle(QStringLiteral("Display Files"));
    resize(960, 680);

    auto* bar = new QToolBar(this);
    TSelBtn = platform::ui::toolButton(bar, "TSelBtn", "Select");
    TBackBtn = platform::ui::toolButton(bar, "TBackBtn", "Prior");
    TFrwdBtn = platform::ui::toolButton(bar, "TFrwdBtn", "Forward");
    TViewBtn = platform::ui::toolButton(bar, "TViewBtn", "View");
    CHKAUTO = new QCheckBox(QStringLiteral("Display Photo every Click"), bar);
    CHKAUTO->setObjectName(QStringLiteral("CHKAUTO"));
    CHKAUTO->setToolTip(CHKAUTO->text());
    bar->addSeparator();
    bar->addWidget(CHKAUTO);

    TileList1 = new platform::ui::TileList(this);
    TileList1->setObjectName(QStringLiteral("TileList1"));
    TileList1->setRows(5);
    TileList1->setCustomizeTile(std::bind_front(&TDspPhotos1::TileList1CustomizeTile, this));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    auto* status = new QStatusBar(this);
    status->addWidget(Label1);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(bar);
    v->addWidget(TileList1, 1);
    v->addWidget(status);

    connectGuarded(TSelBtn, &QToolButton::clicked, this, &TDspPhotos1::TSelBtnClick);
    connectGuarded(TBackBtn, &QToolButton::clicked, this, &TDspPhotos1::TBackBtnClick);
    connectGuarded(TFrwdBtn, &QToolButton::clicked, this, &TDspPhotos1::TFrwdBtnClick);
    connectGuarded(TViewBtn, &QToolButton::clicked, this, &TDspPhotos1::TViewBtnClick);
    connectGuarded(TileList1, &platform::ui::TileList::tileClick, this,
                   &TDspPhotos1::TileList1TileClick);
}

void TDspPhotos1::TileList1CustomizeTile(platform::ui::Tile& tile) const
{
    tile.BackgroundColor = 0xFFFFE4C4;
}

void TDspPhotos1::resizeEvent(QResizeEvent* e)
{
    // Qt holds back the resize event of a hidden widget until it is shown, so the resize in the
    // constructor does not reach FormResize before Label1 exists.
    QWidget::resizeEvent(e);
    FormResize();
}

void TDspPhotos1::FormResize()
{
    // A window 960 wide gives the label 840; one narrower than 120 gives 0, since a widget's width
    // cannot be negative.
    Label1->setFixedWidth(std::max(0, width() - 120));
}

void TDspPhotos1::FormShow()
{
    const QString status = main_.Status();
    // With a blank status there is no folder to list, so the tiles and the range of the previous
    // showing stay.
    if (status.trimmed().isEmpty())
        return;
    L1 = 0;
    L2 = catalogue::kThumbPage;
    QString folder = status;
    // A status that names a file is cut after its last slash: "/pics/cat.jpg" becomes "/pics/".
    // One without an extension is taken as the folder itself.
    if (!catalogue::pathExtension(folder).isEmpty())
        folder = folder.left(folder.lastIndexOf(QLatin1Char('/')) + 1);
    const QDir dir(folder);
    // Checked before WkArr is cleared, so a folder that does not exist leaves the earlier list in
    // place.
    if (!dir.exists())
        throw platform::Error(
            QStringLiteral("Cannot list the folder \"%1\".").arg(folder).toStdString());
    WkArr.clear();
    for (const QFileInfo& fi :
         dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware))
        WkArr << fi.absoluteFilePath();
    // Counts all files of the folder, not just the pictures, because L1 and L2 are positions in
    // WkArr.
    TOTPICTS = int(WkArr.size());
    const catalogue::ThumbRange r = catalogue::firstThumbRange(TOTPICTS);
    L1 = r.L1;
    L2 = r.L2;
    ShowThumbRange(L1, L2);
}

void TDspPhotos1::ShowThumbRange(int first, int afterLast)
{
    {
        // The guard's block covers both the clearing and the refilling, and ends before the label
        // is written.
        platform::ui::TileList::UpdateGuard update(*TileList1);
        TileList1->clear();
        // first is included and afterLast is not, and both are held within WkArr. Files that are
        // not pictures still use up their place: the range 0 to 50 with 12 other files gives 38
        // tiles, not 50.
        for (int i = std::max(0, first); i < afterLast && i < WkArr.size(); ++i) {
            const QString& path = WkArr[i];
            if (!isThumbnailPicture(path))
                continue;
            // For "/pics/cat.jpg" the last slash is at 5, so the name starts at 6. Without a
            // slash, -1 + 1 gives 0 and the whole path is kept.
            const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).trimmed();
            AddThumbTile(path, name, path);
        }
    }
    Label1->setText(main_.Status());
}

void TDspPhotos1::AddThumbTile(const QString& path, const QString& name, const QString& picturePath)
{
    platform::ui::Tile t;
    t.Notes = path;
    t.DataString = path;
    t.Caption = name;
    t.Badge = catalogue::upperExtension(name);
    t.BitmapPath = picturePath; // decoded at tile size in the background; a bad file shows none
    TileList1->addTile(t);
}

void TDspPhotos1::viewPicture(const QString& path)
{
    if (!DspFile1.ensure())
        return;
    DspFile1->Image1->loadFromFile(path);
    DspFile1->TabControl1->setCurrentWidget(DspFile1->TabItem1);
    DspFile1->show();
    // The picture and its tab are set before the window is shown, the label after it.
    DspFile1->raise();
    // Showing names the main window's folder; the window is about this file.
    DspFile1->Label1->setText(path);
    DspFile1->PHOTO_FILE = path;
}

void TDspPhotos1::TileList1TileClick(int index)
{
    if (index < 0 || index >= TileList1->count())
        return;
    const QString path = TileList1->tile(index).DataString;
    Label1->setText(path);
    if (CHKAUTO->isChecked())
        viewPicture(path);
}

void TDspPhotos1::TViewBtnClick()
{
    const platform::ui::Tile* t = TileList1->selectedTile();
    if (!t)
        return;
    // t points into the tile list; viewPicture leaves the tiles alone, so the pointer holds for
    // both uses.
    Label1->setText(t->DataString);
    viewPicture(t->DataString);
}

void TDspPhotos1::TSelBtnClick()
{
    const platform::ui::Tile* t = TileList1->selectedTile();
    if (!t)
        return;
    const QString path = Label1->text();
    main_.SelectDiskFile(path);
    main_.ProcessFile(path);
    main_.ProcessFile2(path); // a disk file: the editor reads it from the path
    close();
}

void TDspPhotos1::TFrwdBtnClick()
{
    // The range moves over directory entries, so a page whose entries include no picture shows no
    // tiles.
    const catalogue::ThumbRange r = catalogue::nextThumbRange({L1, L2}, TOTPICTS);
    L1 = r.L1;
    L2 = r.L2;
    ShowThumbRange(L1, L2);
}

void TDspPhotos1::TBackBtnClick()
{
    const catalogue::ThumbRange r = catalogue::priorThumbRange({L1, L2}, TOTPICTS);
    L1 = r.L1;
    L2 = r.L2;
    ShowThumbRange(L1, L2);
}
