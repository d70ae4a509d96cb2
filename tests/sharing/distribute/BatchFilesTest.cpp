#include "sharing/distribute/BatchFiles.h"

#include "platform/os/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace sharing::distribute;

namespace {

QString makeJpeg(const qmtest::DataFolder& d, const QString& name, QRgb colour, int w = 64)
{
    QImage img(w, 48, QImage::Format_RGB32);
    img.fill(colour);
    const QString path = d.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(img.save(path, "JPG", 90));
    return path;
}

bool sameBytes(const QString& a, const QString& b)
{
    return qmtest::runProgram("cmp", {"-s", a, b}) == 0;
}

} // namespace

TEST(BatchFiles, Readiness)
{
    struct Case {
        int entries;
        const char* destination;
        Readiness ready;
    };
    for (const Case c :
         {Case{0, "/tmp", Readiness::EmptyList}, Case{0, "", Readiness::EmptyList},
          Case{2, "", Readiness::BlankDestination}, Case{2, " \t ", Readiness::BlankDestination},
          Case{1, "x", Readiness::Ready}}) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(batchReady(c.entries, c.destination), c.ready);
    }
}

TEST(BatchFiles, CopiesThreeByteForByteReplacingOneOfTheSameName)
{
    qmtest::DataFolder d;
    const QStringList sources{makeJpeg(d, "in/a.jpg", 0xffff0000),
                              makeJpeg(d, "in/b.jpg", 0xff00ff00),
                              makeJpeg(d, "in/c.jpg", 0xff0000ff)};
    const QString out = d.file("out");
    QDir().mkpath(out);
    d.write("out/b.jpg", "old");
    std::vector<int> previewed;
    const CopyResult r =
        copyPictures(sources, copyDestination(out + " "), [&](int i) { previewed.push_back(i); });
    EXPECT_EQ(r.copied, 3);
    EXPECT_TRUE(r.skipped.isEmpty()) << r.skipped.join("\n").toStdString();
    EXPECT_EQ(previewed, (std::vector<int>{0, 1, 2}));
    for (const QString& s : sources)
        EXPECT_TRUE(sameBytes(s, out + "/" + QFileInfo(s).fileName())) << s.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 3); // no temporary left
}

TEST(BatchFiles, NeverOverItsSourceOrAFileThisRunWrote)
{
    qmtest::DataFolder d;
    const QString first = makeJpeg(d, "one/x.jpg", 0xffff0000);
    const QString second = makeJpeg(d, "two/x.jpg", 0xff00ff00, 80);
    const QString notPicture = d.write("one/notes.jpg", "just text");
    const QString out = d.file("out");
    QDir().mkpath(out);
    const CopyResult r = copyPictures({first, second, notPicture}, out);
    EXPECT_EQ(r.copied, 1);
    ASSERT_EQ(r.skipped.size(), 2);
    EXPECT_TRUE(sameBytes(first, out + "/x.jpg"));
    EXPECT_FALSE(QFileInfo::exists(out + "/notes.jpg"));

    // Copying a folder's pictures into the same folder leaves them as they were.
    const QByteArray before = qmtest::readAll(first);
    const CopyResult same = copyPictures({first}, d.file("one"));
    EXPECT_EQ(same.copied, 0);
    EXPECT_EQ(same.skipped.size(), 1);
    EXPECT_EQ(qmtest::readAll(first), before);
}

TEST(BatchFiles, DestinationMustBeAnExistingFolderNeverTheRootByDefault)
{
    qmtest::DataFolder d;
    const QString file = d.write("f.txt", "x");
    for (const QString& box : {QString(), QString(" "), file, d.file("missing")})
        EXPECT_THROW(copyDestination(box), platform::Error) << box.toStdString();
    EXPECT_EQ(copyDestination(d.path() + "/"), QDir::cleanPath(d.path()));
}

TEST(BatchFiles, DeletesRegularFilesAndLinksOnlyByFullPath)
{
    qmtest::DataFolder d;
    const QString a = d.write("a.jpg", "a"), b = d.write("b.jpg", "b"), c = d.write("c.jpg", "c");
    const QString target = d.write("keep/target.jpg", "t");
    const QString link = d.file("link.jpg");
    ASSERT_TRUE(QFile::link(target, link));
    const QString folder = d.file("folder.jpg");
    QDir().mkpath(folder);
    const QString missing = d.file("gone.jpg");
    const DeleteResult r = deleteFiles({a, missing, b, "c.jpg", folder, link, c});
    EXPECT_EQ(r.deleted, 4); // a, b, the link, c
    EXPECT_EQ(r.skipped.size(), 3);
    for (const QString& p : {a, b, c})
        EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target)); // a link goes itself, never its target
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
