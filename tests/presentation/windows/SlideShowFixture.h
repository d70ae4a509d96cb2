#pragma once

// The slide-show builder shown over a fresh data folder, alone or among the program's windows,
// and the builder's table files at hand.

#include "AppFixture.h"
#include "support/WindowAlone.h"

#include "catalogue/tables/ShowTables.h"
#include "presentation/SldShow.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

class SlideShowFixture : public AppFixture {
protected:
    void TearDown() override
    {
        builder.reset();
        alone.reset();
        AppFixture::TearDown();
    }
    // The builder alone: the album names are `albums`, photo icons are off.
    TSldShow1& openBuilder()
    {
        alone = std::make_unique<qmtest::WindowAlone>(data.path());
        alone->openItemTables();
        builder = std::make_unique<TSldShow1>(
            SldShowLinks{alone->state, alone->main, alone->cat, [this] { return albums; },
                         [] { return false; }, [this](qint64 c) { slideCounter = c; }});
        builder->show();
        return *builder;
    }
    // The whole program, for what the builder hands to the editor and the other windows.
    TSldShow1& openBuilderInProgram()
    {
        start();
        SldShow1->show();
        return *SldShow1;
    }
    QString showFile(const char* name) const
    {
        return catalogue::showFilePath(data.path(), QString::fromLatin1(name));
    }
    // Makes and saves a new show through the window, as a user would.
    void newShow(TSldShow1& w)
    {
        w.SSNewBtnClick();
        w.TSSaveBtnClick();
    }
    // Adds files through the open dialog.
    void addFiles(TSldShow1& w, const QStringList& paths)
    {
        dialogs.script.files.push_back(paths);
        w.TSOpenBtnClick();
    }
    // The tree's nodes under the first show, in order.
    QList<QTreeWidgetItem*> children(TSldShow1& w, int show = 0)
    {
        QList<QTreeWidgetItem*> list;
        QTreeWidgetItem* top = w.TreeView2->topLevelItem(show);
        for (int i = 0; top && i < top->childCount(); ++i)
            list << top->child(i);
        return list;
    }
    // A click of the mouse on a node, as the user gives it.
    void clickNode(TSldShow1& w, QTreeWidgetItem* item)
    {
        w.TreeView2->scrollToItem(item);
        const QRect r = w.TreeView2->visualItemRect(item);
        QTest::mouseClick(w.TreeView2->viewport(), Qt::LeftButton, {},
                          QPoint(r.left() + r.height(), r.center().y()));
    }
    void select(TSldShow1& w, QTreeWidgetItem* item)
    {
        w.TreeView2->clearSelection();
        if (item) {
            w.TreeView2->setCurrentItem(item);
            item->setSelected(true);
        }
    }

    QStringList albums;
    qint64 slideCounter = -1;
    std::unique_ptr<qmtest::WindowAlone> alone;
    std::unique_ptr<TSldShow1> builder;
};
