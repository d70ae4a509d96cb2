// Packages on the Distribute tab: the export tree, creating and sending a package, listing a
// created or received package, merging a received one, deleting a package.

#include "catalogue/copies/CopyTables.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/image/ImageFile.h"
#include "platform/image/ThumbnailLoader.h"
#include "platform/os/Error.h"
#include "platform/table/ClientDataSet.h"
#include "platform/ui/ImageView.h"
#include "sharing/DistributeTab.h"
#include "sharing/distribute/PackageName.h"
#include "sharing/packages/PackageExport.h"
#include "sharing/packages/PackageImport.h"

#include <QComboBox>
#include <QFileInfo>
#include <QTreeWidget>

namespace sharing {

using packages::Entry;
using packages::EntryKind;
using packages::TopEntry;

namespace {

// Builds, lists, previews, sends, merges and deletes packages, using TreeView1 for export and
// TreeView2 for import. Tree nodes carry their entry in item roles: addTopEntry writes an Entry
// into a node and entryOf reads it back without the picture bytes. storedPicture fetches those
// again, from the package's copy when the entry has a source and from the catalogue otherwise.
// FRMEXPORT_FLG picks the tree that listPackage fills and CMBIMPEXP_FLG the combo that
// TDDeltBtnClick acts on, so each must be set before that call.
enum Role { TagRole = Qt::UserRole, IdRole, KindRole, SourceRole };
// Must stay different from the batch list's 56 by 56, since thumbnailReady uses the size to decide
// whether a finished image belongs to a tree.
constexpr QSize kIcon{24, 24};

// Identifies an entry to the thumbnail loader where the batch list uses a file path. An entry with
// no source, kind number 0 and ID 7 gives entry::0:7. Source and kind are part of the key because
// rows of different tables can have the same ID.
QString iconKey(const Entry& e)
{
    return QStringLiteral("entry:%1:%2:%3").arg(e.source).arg(int(e.kind)).arg(e.id);
}

} // namespace

// Throws unless SlideShowTables is set and each table it returns is present and open, so callers
// can use the result without checking the tables again.
packages::Catalogue DistributeTab::catalogue()
{
    if (!SlideShowTables)
        throw platform::Error("The slide-show tables are not available.");
    const auto shows = SlideShowTables();
    for (auto* t : shows)
        if (!t || !t->Active())
            throw platform::Error("The slide-show tables cannot be opened.");
    // The tables are matched by position, so the order SlideShowTables returns them in must be
    // that of the last three members.
    return {items_, headers_, *shows[0], *shows[1], *shows[2]};
}

QTreeWidget* DistributeTab::fillingTree() const
{
    return state_.mail.FRMEXPORT_FLG ? TreeView1 : TreeView2;
}

bool DistributeTab::AlbumInPackageTree(const QString& name)
{
    return topTagIn(fillingTree(), name);
}

bool DistributeTab::topTagIn(const QTreeWidget* tree, const QString& name) const
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->data(0, TagRole).toString() == name)
            return true;
    return false;
}

// Shows and albums go through the same check on top-level tags, so an album with the same tag also
// makes this true.
bool DistributeTab::ShowInPackageTree(const QString& name)
{
    return AlbumInPackageTree(name);
}

void DistributeTab::addTopEntry(QTreeWidget* tree, const TopEntry& top)
{
    // A null parent makes a top-level node in owner; otherwise the node goes under parent and
    // owner is not used.
    const auto make = [this](const Entry& e, QTreeWidgetItem* parent, QTreeWidget* owner) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(owner);
        item->setText(0, e.caption);
        item->setData(0, TagRole, e.tag);
        item->setData(0, IdRole, e.id);
        item->setData(0, KindRole, int(e.kind));
        item->setData(0, SourceRole, e.source);
        item->setSizeHint(0, QSize(0, 30));
        QString iconFile;
        if (!parent)
            iconFile = catalogue::dataIconPath(state_.paths, e.kind == EntryKind::Album
                                                                 ? QStringLiteral("Photos.png")
                                                                 : QStringLiteral("SlideShow.png"));
        else if (e.kind == EntryKind::Sound)
            iconFile = catalogue::dataIconPath(state_.paths, QStringLiteral("Music.png"));
        else if (PhotoIconsOption && PhotoIconsOption())
            iconFile =
                state_.paths.BMP_PATH + state_.paths.FILE_DELIM + QStringLiteral("Photo.png");
        // A chosen icon file rules out decoding: if it is missing on disk, the node gets no icon
        // and nothing is requested. Only a photo or slide with the photo icon option off leaves
        // iconFile empty and goes to the loader.
        if (!iconFile.isEmpty()) {
            if (QFileInfo(iconFile).isFile())
                item->setIcon(0, QIcon(iconFile));
        } else if (!e.picture.isEmpty()) {
            // Decoded small on the loader's threads; the bytes are not kept.
            thumbs_->request(iconKey(e), e.picture, kIcon);
        }
        return item;
    };
    // Painting is off while the nodes go in, so a large album does not redraw the tree for each
    // child.
    tree->setUpdatesEnabled(false);
    QTreeWidgetItem* topItem = make(top.entry, nullptr, tree);
    for (const Entry& child : top.children)
        make(child, topItem, nullptr);
    tree->setUpdatesEnabled(true);
    topItem->setExpanded(true);
}

Entry DistributeTab::entryOf(const QTreeWidgetItem* item) const
{
    // The values follow the order of Entry's fields. The last one, the picture, is empty because
    // addTopEntry does not store the bytes in the node.
    return {item->text(0),
            item->data(0, TagRole).toString(),
            item->data(0, IdRole).toInt(),
            EntryKind(item->data(0, KindRole).toInt()),
            item->data(0, SourceRole).toString(),
            {}};
}

// Reads the tree as the user left it, so a child taken out by askToRemove is also absent from the
// package made by TDCretBtnClick.
std::vector<TopEntry> DistributeTab::treeEntries(QTreeWidget* tree) const
{
    std::vector<TopEntry> out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* top = tree->topLevelItem(i);
        TopEntry t{entryOf(top), {}};
        for (int j = 0; j < top->childCount(); ++j)
            t.children.push_back(entryOf(top->child(j)));
        out.push_back(std::move(t));
    }
    return out;
}

void DistributeTab::treeIconReady(const QString& key, const QImage& image)
{
    const QIcon icon(QPixmap::fromImage(image));
    // Nodes are found by key, since one may have been deleted while its image was decoding; a key
    // without a match does nothing. Both trees are searched because the same entry can be in each.
    // Top nodes are left out, as their icon comes from a file.
    for (QTreeWidget* tree : {TreeView1, TreeView2})
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            for (int j = 0; j < top->childCount(); ++j)
                if (QTreeWidgetItem* c = top->child(j); iconKey(entryOf(c)) == key)
                    c->setIcon(0, icon);
        }
}

// ------------------------------------------------------------------ export tree

void DistributeTab::TDAdAlbBtnClick()
{
    const QString name = CMBALBUMS3->currentText();
    if (CMBALBUMS3->count() == 0 || CMBALBUMS3->currentIndex() < 0 || name.isEmpty())
        return;
    packages::Catalogue cat{items_, headers_, items_, items_, items_}; // albums need no shows
    const auto top = packages::albumEntries(cat, name);
    if (!top)
        return;
    // Asks TreeView1 directly, because AlbumInPackageTree follows FRMEXPORT_FLG and could answer
    // for the import tree.
    if (topTagIn(TreeView1, top->entry.tag)) {
        platform::ui::dialogs().notice(this, QStringLiteral("Album already present - ") +
                                                 top->entry.tag + QStringLiteral("."));
        return;
    }
    addTopEntry(TreeView1, *top);
}

void DistributeTab::TDAdSlSBtnClick()
{
    const QString name = CMBSLS3->currentText();
    if (CMBSLS3->count() == 0 || CMBSLS3->currentIndex() < 0 || name.isEmpty())
        return;
    // Unlike adding an album, this needs the slide-show tables, so it throws when they are not
    // open.
    packages::Catalogue cat = catalogue();
    const auto top = packages::showEntries(cat, name);
    if (!top)
        return;
    if (topTagIn(TreeView1, top->entry.tag)) {
        platform::ui::dialogs().notice(this, QStringLiteral("Slide Show already present - ") +
                                                 top->entry.tag + QStringLiteral("."));
        return;
    }
    addTopEntry(TreeView1, *top);
}

// Gives the stored picture of an entry, or nothing for a sound. On an empty result both
// double-click handlers leave their view hidden.
QByteArray DistributeTab::storedPicture(const Entry& e)
{
    if (e.kind == EntryKind::Sound)
        return {};
    if (!e.source.isEmpty()) {
        platform::TClientDataSet t;
        // The layout has to match the kind of copy that source points to, so the kind is tested
        // here just as it is for the catalogue tables below.
        t.SetFieldDefs(e.kind == EntryKind::Album ? catalogue::copies::albumItemCopyLayout()
                                                  : catalogue::copies::slideCopyLayout());
        catalogue::copies::bindOutsideCopy(t, e.source, QStringLiteral("ID"));
        return t.PeekPicture(QStringLiteral("ID"), e.id, QStringLiteral("Image"));
    }
    // The Catalogue here is a temporary, but slides is a reference to a table that outlives it, so
    // table stays valid. The show tables are asked for only when the entry is not an album photo.
    platform::TClientDataSet& table = e.kind == EntryKind::Album ? items_ : catalogue().slides;
    return table.PeekPicture(QStringLiteral("ID"), e.id, QStringLiteral("Image"));
}

void DistributeTab::showPicture(platform::ui::ImageView* view, const QByteArray& bytes)
{
    const auto decoded = platform::image::decodeBytes(bytes, view->size() * devicePixelRatio());
    // Throwing before setImage leaves the view hidden, as both callers hide it first.
    if (!decoded.ok())
        throw platform::Error(decoded.error.toStdString());
    view->setImage(decoded.image);
    view->show();
}

void DistributeTab::TreeView1DblClick()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    // Top nodes stand for a whole album or show and have no picture of their own to preview.
    if (!item || !item->parent())
        return;
    // Hidden before the kind is looked at, so the early returns below do not leave the previous
    // picture next to a new selection.
    Image2->hide();
    const Entry e = entryOf(item);
    // An entry listed from a package shows that package's row; the catalogue is not asked.
    if (e.kind == EntryKind::Sound || (!e.source.isEmpty() && e.kind == EntryKind::Show)) {
        state_.current.CURRFILE_PATH = e.tag;
        catalogue::classifyFile(state_, e.tag);
        if (e.kind == EntryKind::Sound) {
            main_.ProcessFile2(e.tag);
            return;
        }
    } else if (e.kind == EntryKind::Show) {
        state_.current.CURRFILE_PATH = e.tag;
        catalogue::classifyFile(state_, e.tag);
    } else {
        state_.current.CURRFILE_PATH = e.tag;
    }
    // classifyFile has set IMAGEFILE_FLG for this file by now, so a slide that is not an image
    // stops here. Album photos skip the test, as they were not classified above.
    if (e.kind == EntryKind::Show && !state_.kinds.IMAGEFILE_FLG)
        return;
    const QByteArray bytes = storedPicture(e);
    if (!bytes.isEmpty())
        showPicture(Image2, bytes);
}

// Serves both trees; list is just the word shown in the question. Top nodes are ignored, so only
// single entries can be taken out this way.
void DistributeTab::askToRemove(QTreeWidget* tree, const QString& list)
{
    QTreeWidgetItem* item = tree->currentItem();
    if (!item || !item->parent())
        return;
    if (platform::ui::dialogs().question(
            this, QStringLiteral("Do You want to Delete this Photo - ") +
                      item->data(0, TagRole).toString() + QStringLiteral(" from ") + list +
                      QStringLiteral(" Package List ?")) == platform::ui::Answer::No)
        return;
    // Deleting a QTreeWidgetItem also removes it from its tree, so no separate removal is needed.
    delete item;
}

void DistributeTab::DTDeltBtnClick()
{
    askToRemove(TreeView1, QStringLiteral("Export"));
}

void DistributeTab::DTAddBtnClick()
{
    const QTreeWidgetItem* item = TreeView1->currentItem();
    if (!item)
        return;
    AddBatchFile(item->data(0, TagRole).toString());
}

void DistributeTab::DTClearBtnClick()
{
    TreeView1->clear();
    Image2->hide();
}

QString DistributeTab::MakePackageName()
{
    return distribute::packageName(distribute::packageDateTimeText(Now()));
}

void DistributeTab::TDCretBtnClick()
{
    if (TreeView1->topLevelItemCount() == 0)
        return;
    const QString name = MakePackageName();
    TreeView1->collapseAll();
    // Fetched before createPackage, so closed slide-show tables stop the run before the package is
    // started, even when the tree holds albums only.
    packages::Catalogue cat = catalogue();
    packages::createPackage(copies_, cat, state_.paths.EXPORT_FOLDER, name, treeEntries(TreeView1));
    // Listed once its folder exists, so the combo never names a package that is not there.
    CMBSNDPKG->addItem(name);
    CMBSNDPKG->setCurrentIndex(CMBSNDPKG->count() - 1);
    platform::ui::dialogs().notice(this, QStringLiteral(" Successfully created package - ") + name +
                                             QStringLiteral(" ."));
}

void DistributeTab::TDSendBtnClick()
{
    const QString name = CMBSNDPKG->currentText();
    if (CMBSNDPKG->count() == 0 || name.isEmpty())
        return;
    // PackageFiles::of takes the package's own folder with a closing delimiter, then its name:
    // with / as the delimiter, EXPORT_FOLDER /exp/ and the name Trip give /exp/Trip/.
    const QString zip = packages::PackageFiles::of(
                            state_.paths.EXPORT_FOLDER + name + state_.paths.FILE_DELIM, name)
                            .zip;
    if (!QFileInfo(zip).isFile())
        throw platform::Error(
            QStringLiteral("The package %1 has no zip to send.").arg(name).toStdString());
    // The new message is on the Share tab: show it before the mail panel starts it.
    main_.ShowShareTab();
    emit SendPackageRequested(zip);
}

void DistributeTab::CMBSNDPKGEnter()
{
    state_.mail.CMBIMPEXP_FLG = QStringLiteral("E");
}

void DistributeTab::CMBIMPORTSEnter()
{
    state_.mail.CMBIMPEXP_FLG = QStringLiteral("I");
}

void DistributeTab::LoadSendPackages()
{
    // Without the clearing, each reload would list the same packages again.
    CMBSNDPKG->clear();
    CMBSNDPKG->addItems(packages::packageNames(state_.paths.EXPORT_FOLDER));
}

void DistributeTab::LoadImportPackages()
{
    CMBIMPORTS->clear();
    CMBIMPORTS->addItems(packages::packageNames(state_.paths.IMPORT_FOLDER, true));
}

// ------------------------------------------------------------------ listing and merging

void DistributeTab::listPackage(const QString& folder, const QString& name)
{
    const auto files = packages::PackageFiles::of(folder + name + state_.paths.FILE_DELIM, name);
    // The loaders call this to find names that are already in the tree being filled; those come
    // back in alreadyPresent and are reported here.
    const auto inTree = [this](const QString& n) { return AlbumInPackageTree(n); };
    QTreeWidget* tree = fillingTree();
    const auto albums = packages::LoadAlbumPackageTree(copies_, files, inTree);
    for (const TopEntry& top : albums.entries)
        addTopEntry(tree, top);
    if (!albums.alreadyPresent.isEmpty())
        platform::ui::dialogs().notice(this, QStringLiteral("Album already present - ") +
                                                 albums.alreadyPresent + QStringLiteral("."));
    // The albums are in the tree before this pass starts, so inTree takes them into account too.
    const auto shows = packages::LoadShowPackageTree(copies_, files, inTree);
    for (const TopEntry& top : shows.entries)
        addTopEntry(tree, top);
    if (!shows.alreadyPresent.isEmpty())
        platform::ui::dialogs().notice(this, QStringLiteral("Slide Show already present - ") +
                                                 shows.alreadyPresent + QStringLiteral("."));
}

void DistributeTab::DTOpnExpBtnClick()
{
    const QString name = CMBSNDPKG->currentText();
    if (CMBSNDPKG->count() == 0 || name.isEmpty())
        return;
    // Set before listPackage, because fillingTree reads it both for the tree to fill and for the
    // check on names already present.
    state_.mail.FRMEXPORT_FLG = true;
    listPackage(state_.paths.EXPORT_FOLDER, name);
}

void DistributeTab::DTOpnImpBtnClick()
{
    const QString name = CMBIMPORTS->currentText();
    if (CMBIMPORTS->count() == 0 || name.isEmpty())
        return;
    state_.mail.FRMEXPORT_FLG = false;
    // Must come before the listing, which reads the files in the package's own folder under
    // IMPORT_FOLDER.
    packages::unpackReceivedPackage(state_.paths.IMPORT_FOLDER, name);
    listPackage(state_.paths.IMPORT_FOLDER, name);
}

void DistributeTab::TreeView2DblClick()
{
    const QTreeWidgetItem* item = TreeView2->currentItem();
    if (!item || !item->parent())
        return;
    Image3->hide();
    const Entry e = entryOf(item);
    // Album tags are taken relative to the package folder: with / as the delimiter, IMPORT_FOLDER
    // /imp/, package Trip and tag a.jpg give /imp/Trip/a.jpg. For the other kinds the tag is used
    // as the path unchanged.
    if (e.kind == EntryKind::Album) {
        // The import folder ends with the delimiter already.
        state_.current.CURRFILE_PATH = state_.paths.IMPORT_FOLDER + CMBIMPORTS->currentText() +
                                       state_.paths.FILE_DELIM + e.tag;
    } else {
        state_.current.CURRFILE_PATH = e.tag;
        catalogue::classifyFile(state_, e.tag);
        if (e.kind == EntryKind::Sound) {
            main_.ProcessFile2(e.tag);
            return;
        }
        // Only a slide that is an image goes on to the preview; Image3 stays hidden for the rest.
        if (!state_.kinds.IMAGEFILE_FLG)
            return;
    }
    const QByteArray bytes = storedPicture(e);
    if (!bytes.isEmpty())
        showPicture(Image3, bytes);
}

void DistributeTab::DTDeltBtn2Click()
{
    askToRemove(TreeView2, QStringLiteral("Import"));
}

void DistributeTab::DTClearBtn2Click()
{
    TreeView2->clear();
    Image3->hide();
}

void DistributeTab::DTAddBtn2Click()
{
    const QString name = CMBIMPORTS->currentText();
    if (TreeView2->topLevelItemCount() == 0 || CMBIMPORTS->count() == 0 || name.isEmpty())
        return;
    packages::Catalogue cat = catalogue();
    // The merge works from the files of the package chosen in CMBIMPORTS. TreeView2 only has to be
    // non-empty; its nodes are not passed on, so taking one out of the tree does not change what
    // is merged.
    packages::mergePackage(copies_, cat,
                           packages::PackageFiles::of(
                               state_.paths.IMPORT_FOLDER + name + state_.paths.FILE_DELIM, name),
                           Now());
}

void DistributeTab::TDDeltBtnClick()
{
    const bool exports = state_.mail.CMBIMPEXP_FLG == QLatin1String("E");
    const bool imports = state_.mail.CMBIMPEXP_FLG == QLatin1String("I");
    // If neither combo has been entered, the flag may match neither letter; combo is then null and
    // the click does nothing.
    QComboBox* combo = exports ? CMBSNDPKG : imports ? CMBIMPORTS : nullptr;
    if (!combo || combo->currentText().isEmpty())
        return;
    const QString name = combo->currentText();
    if (platform::ui::dialogs().question(
            this, QStringLiteral("Do You want to Delete this Package - ") + name +
                      (exports ? QStringLiteral(" From Package Exports ?")
                               : QStringLiteral(" From Package Imports ?"))) ==
        platform::ui::Answer::No)
        return;
    // Runs only after the question, and takes the folder from the same flag as the combo, so a
    // name chosen among the exports is not looked for among the imports.
    packages::deletePackage(
        copies_, exports ? state_.paths.EXPORT_FOLDER : state_.paths.IMPORT_FOLDER, name);
}

} // namespace sharing
