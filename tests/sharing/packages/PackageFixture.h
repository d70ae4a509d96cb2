/*
 * Gives each test five empty tables tied to files in a data folder of its own, with helpers that
 * add rows of known content. A test adds an album or a show, calls saveAll when the files must
 * hold the rows, and passes cat and copies to the package functions. The values set here are what
 * the tests compare with, so a changed path, colour or date text changes their expected results.
 */
#pragma once

// A catalogue on disk (items, headers, the three show tables) with an album and a show, and
// the copy tables, for package tests.

#include "catalogue/copies/CopyTables.h"
#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"
#include "platform/table/ClientDataSet.h"
#include "sharing/packages/PackageTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// A derived fixture with its own SetUp must call this one first, since the tables have no fields,
// file or index before it.
class PackageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue::defineMediaItemTable(items);
        catalogue::defineMediaHeaderTable(headers);
        catalogue::defineShowHeaderTable(showHeaders);
        catalogue::defineSlideTable(slides);
        catalogue::defineSoundTable(sounds);
        // Filtering is switched on once, while the filter text is still empty, so that a later
        // SetFilter alone narrows the rows. A test that needs every row clears the text or
        // switches filtering off.
        items.SetFiltered(true);
        slides.SetFiltered(true);
        sounds.SetFiltered(true);
        // Each table gets its file name, is created, and then gets its index. The index sets the
        // order in which rows are walked: items by album, kind and path, slides and sounds by show
        // and path. Tests that expect "a" before "c" or the first sound by path rest on it.
        for (auto [t, name, index] : {std::tuple{&items, "MediaD.cds", "MediaList;RecordType;Path"},
                                      std::tuple{&headers, "MediaH.cds", "MediaList"},
                                      std::tuple{&showHeaders, "SlideShowsHDR.cds", "Name"},
                                      std::tuple{&slides, "SlideShows.cds", "Name;Path"},
                                      std::tuple{&sounds, "SlideShowsAUD.cds", "Name;Path"}}) {
            t->SetFileName(data.file(name));
            t->CreateDataSet();
            t->SetIndexFieldNames(index);
        }
        QDir().mkpath(exportFolder());
        QDir().mkpath(importFolder());
    }

    QString exportFolder() const { return data.file("Export") + "/"; }
    QString importFolder() const { return data.file("Import") + "/"; }

    // One plain colour, so a single pixel is enough to tell which picture a row holds.
    static QImage picture(QRgb colour)
    {
        QImage img(32, 24, QImage::Format_RGB32);
        img.fill(colour);
        return img;
    }

    int addHeader(const QString& list, const QString& desc = "an album")
    {
        headers.Append();
        headers.FieldByName("MediaType").SetAsString("P");
        headers.FieldByName("MediaList").SetAsString(list);
        headers.FieldByName("MediaListDesc").SetAsString(desc);
        headers.FieldByName("DateCreated").SetAsDateTime(QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
        headers.Post();
        // After Post the table still stands on the new row, so the ID read here is that row's.
        return headers.FieldByName("ID").AsInteger();
    }

    // Adds the item only; the album's header needs its own addHeader call. The Path has a blank
    // after the last slash, so "a" is stored as "/photos/trips/ a.jpg", which lets the tests see
    // that the export trims it.
    int addItem(const QString& list, const QString& name, const QString& kind = "P")
    {
        items.Append();
        items.FieldByName("MediaList").SetAsString(list);
        items.FieldByName("RecordType").SetAsString(kind);
        items.FieldByName("Name").SetAsString(name);
        items.FieldByName("Description").SetAsString("about " + name);
        items.FieldByName("Path").SetAsString("/photos/trips/ " + name + ".jpg");
        items.FieldByName("Priority").SetAsString("High");
        items.FieldByName("Type").SetAsString("Photo");
        items.FieldByName("SearchWord").SetAsString("sea");
        items.FieldByName("Comments").SetAsString("a comment");
        items.FieldByName("Image").SetAsImage(picture(0xff3366cc));
        items.FieldByName("LastUpdated").SetAsString("12/1/26 9:00 AM");
        items.Post();
        return items.FieldByName("ID").AsInteger();
    }

    void addShow(const QString& show, int slideCount, int soundCount)
    {
        showHeaders.Append();
        showHeaders.FieldByName("Name").SetAsString(show);
        showHeaders.FieldByName("Description").SetAsString("a show");
        showHeaders.FieldByName("PcntScreen").SetAsInteger(80);
        // 0xff000000 is 4278190080, more than a signed 32-bit integer holds (2147483647), so the
        // wider setter is needed.
        showHeaders.FieldByName("BackColor").SetAsLargeInt(0xff000000);
        showHeaders.FieldByName("StrtchPhoto").SetAsBoolean(true);
        showHeaders.FieldByName("DateCreated").SetAsString("12/1/26");
        showHeaders.Post();
        for (int i = 0; i < slideCount; ++i) {
            slides.Append();
            slides.FieldByName("Name").SetAsString(show);
            slides.FieldByName("Path").SetAsString(QString("/photos/s%1.jpg").arg(i));
            slides.FieldByName("TranTime").SetAsString("3");
            slides.FieldByName("TranEffect").SetAsString("Fade");
            slides.FieldByName("Type").SetAsString("jpg");
            slides.FieldByName("Image").SetAsImage(picture(0xffcc6633));
            slides.FieldByName("LastUpdated").SetAsString("12/1/26");
            slides.Post();
        }
        for (int i = 0; i < soundCount; ++i) {
            sounds.Append();
            sounds.FieldByName("Name").SetAsString(show);
            // Paths run backwards: three sounds are added as m3, m2, m1. Order by path and order
            // of adding therefore differ, and a test can tell which one was used.
            sounds.FieldByName("Path").SetAsString(QString("/music/m%1.mp3").arg(soundCount - i));
            sounds.FieldByName("Type").SetAsString("mp3");
            sounds.FieldByName("LastUpdated").SetAsString("12/1/26");
            sounds.Post();
        }
    }

    void saveAll()
    {
        for (auto* t : {&items, &headers, &showHeaders, &slides, &sounds})
            t->SaveToFile();
    }

    // Rows of a copy file, read through a fresh table with the copy's layout.
    static int rowsOf(const QString& path, std::vector<platform::TFieldDef> layout)
    {
        // The table is local, so it is gone on return and does not keep the file open for the
        // test's next step. The layout must be set before Open.
        platform::TClientDataSet t;
        t.SetFieldDefs(std::move(layout));
        t.SetFileName(path);
        t.Open();
        return t.RecordCount();
    }

    // Members are built in this order and destroyed in reverse: the folder outlives the tables
    // whose files lie in it, and cat comes last because it is set up from the five tables.
    qmtest::DataFolder data;
    platform::TClientDataSet items, headers, showHeaders, slides, sounds;
    catalogue::copies::CopyTables copies;
    sharing::packages::Catalogue cat{items, headers, showHeaders, slides, sounds};
};
