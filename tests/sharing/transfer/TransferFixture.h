#pragma once

// Two data folders, a sender's and a receiver's, with real catalogue and slide-show tables.

#include "catalogue/tables/MediaTables.h"
#include "catalogue/tables/ShowTables.h"
#include "sharing/transfer/Transfer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace transfertest {

using platform::TClientDataSet;

struct Side {
    qmtest::DataFolder folder;
    TClientDataSet items, headers, slides, sounds, showHeaders;
    catalogue::copies::CopyTables copies;

    Side()
    {
        QDir().mkpath(exportFolder());
        QDir().mkpath(receiveFolder());
        open(items, catalogue::defineMediaItemTable, "MediaD.cds");
        open(headers, catalogue::defineMediaHeaderTable, "MediaH.cds");
        open(slides, catalogue::defineSlideTable, "SlideShows.cds");
        open(sounds, catalogue::defineSoundTable, "SlideShowsAUD.cds");
        open(showHeaders, catalogue::defineShowHeaderTable, "SlideShowsHDR.cds");
    }
    QString exportFolder() const { return folder.file("ExportFiles/"); }
    QString receiveFolder() const { return folder.file("ImportFiles/"); }

    static void open(TClientDataSet& t, void (*define)(TClientDataSet&), const char* name,
                     const QString& dir)
    {
        define(t);
        t.SetFileName(QDir(dir).filePath(QString::fromLatin1(name)));
        t.CreateDataSet();
        t.SaveToFile();
    }
    void open(TClientDataSet& t, void (*define)(TClientDataSet&), const char* name)
    {
        open(t, define, name, folder.path());
    }

    void addItem(const QString& album, const QString& kind, const QString& name,
                 const QString& description, const QString& path)
    {
        items.Append();
        items.FieldByName("MediaList").SetAsString(album);
        items.FieldByName("RecordType").SetAsString(kind);
        items.FieldByName("Name").SetAsString(name);
        items.FieldByName("Description").SetAsString(description);
        items.FieldByName("Path").SetAsString(path);
        items.FieldByName("Group").SetAsString("Mine");
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        items.FieldByName("Image").SetAsImage(picture);
        items.Post();
        items.SaveToFile();
    }

    void addSlide(const QString& show, const QString& path)
    {
        slides.Append();
        slides.FieldByName("Name").SetAsString(show);
        slides.FieldByName("Path").SetAsString(path);
        slides.FieldByName("TranTime").SetAsString("3");
        slides.FieldByName("TranEffect").SetAsString("Fade");
        slides.FieldByName("Type").SetAsString("jpg");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::green);
        slides.FieldByName("Image").SetAsImage(picture);
        slides.Post();
        slides.SaveToFile();
    }

    void addSound(const QString& show, const QString& path)
    {
        sounds.Append();
        sounds.FieldByName("Name").SetAsString(show);
        sounds.FieldByName("Path").SetAsString(path);
        sounds.FieldByName("Type").SetAsString("M");
        sounds.Post();
        sounds.SaveToFile();
    }

    // The catalogue files as bytes, to show a refused transfer changed none of them.
    QList<QByteArray> catalogueBytes() const
    {
        QList<QByteArray> out;
        for (const char* f : {"MediaD.cds", "MediaH.cds", "SlideShows.cds", "SlideShowsAUD.cds",
                              "SlideShowsHDR.cds"})
            out << qmtest::readAll(folder.file(f));
        return out;
    }
};

// What the tether does: the stream arrives as a spooled file, then is stored by its name.
inline sharing::transfer::Stored deliver(Side& to, const QString& name, const QString& sentFile)
{
    const QString spool = to.folder.file("spooled");
    QFile::remove(spool);
    EXPECT_TRUE(QFile::copy(sentFile, spool));
    return sharing::transfer::storeReceivedFile(name, spool, to.receiveFolder(), to.copies);
}

} // namespace transfertest
