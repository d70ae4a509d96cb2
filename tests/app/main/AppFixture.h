#pragma once

// The program's windows over a fresh data folder that is the current directory, with scripted
// dialogs; for window tests.

#include "app/SelectTab.h"
#include "app/VimbrelM.h"
#include "app/Windows.h"
#include "platform/dialogs/Dialogs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

#include <memory>

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(data.path());
    }
    void TearDown() override
    {
        windows.reset();
        QDir::setCurrent(oldDir_);
    }
    TVimbrel1& start()
    {
        windows = std::make_unique<AppWindows>();
        // What a killed run left in the data folder itself is gone, as for a user a moment later.
        Vimbrel1->waitForStartSweep();
        return *Vimbrel1;
    }
    void stop()
    {
        Vimbrel1->close();
        windows.reset();
    }

public:
    // Lets events run until the Select tab's tiles are all in: the folder is read on a thread.
    static void waitForTiles()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return !Vimbrel1->Select().filling(); }, 120000));
    }

protected:
    QString file(const QString& name) const { return data.file(name); }
    bool exists(const QString& name) const { return QFileInfo::exists(file(name)); }
    // Writes a small picture of one colour and returns its path.
    QString picture(const QString& name, QColor colour, QSize size = {40, 30}) const
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(colour);
        const QString p = file(name);
        QDir().mkpath(QFileInfo(p).absolutePath());
        img.save(p);
        return p;
    }

    qmtest::DataFolder data;
    platform::ui::ScopedDialogs dialogs;
    std::unique_ptr<AppWindows> windows;

private:
    QString oldDir_;
};
