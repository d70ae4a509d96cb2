/*
 * Runs the batch copy and delete functions on real files and checks the counts, the reasons given
 * and the bytes left on disk. A copy takes the sources and an existing folder, calls an optional
 * preview with the index of each source in order, and reports every file it skipped as "path:
 * reason". The cases cover name clashes, links, pipes, damaged pictures, leftover temporary files
 * and long runs. Open descriptors are counted through /proc, so that check depends on Linux.
 */
#include "sharing/distribute/BatchFiles.h"

#include "platform/os/Error.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace sharing::distribute;

namespace {

// Creates missing parent folders, so callers can name files such as "in/a.jpg" directly. Different
// colours or widths give files with different bytes, which the comparisons rely on.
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
    // With -s cmp prints nothing and answers through its exit code. Only 0 means equal, so a
    // missing file counts as different.
    return qmtest::runProgram("cmp", {"-s", a, b}) == 0;
}

// The reason a run gave for skipping path, empty when it did not skip it.
QString reasonFor(const CopyResult& r, const QString& path)
{
    for (const QString& s : r.skipped)
        if (s.startsWith(path + ": "))
            return s.mid(path.size() + 2);
    return {};
}

// Descriptors of this process open on something under folder.
int openUnder(const QString& folder)
{
    // Each entry in /proc/self/fd is a link to what the descriptor has open. The System filter
    // also lists links whose target no longer exists, and the added slash keeps "/tmp/ab" from
    // counting as part of "/tmp/a".
    int n = 0;
    for (const QFileInfo& fd :
         QDir("/proc/self/fd")
             .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        n += fd.symLinkTarget().startsWith(folder + "/") ? 1 : 0;
    return n;
}

} // namespace

TEST(BatchFiles, Readiness)
{
    struct Case {
        int entries;
        const char* destination;
        Readiness ready;
    };
    // An empty list is reported before a blank destination when both apply. "x" is ready although
    // nothing says that such a folder exists; copyDestination() is the function that insists on
    // one.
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
    // The blank at the end is there to be trimmed: kept, it would name a folder that does not
    // exist.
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
    // The other width makes this a different picture under the same name, so the comparison below
    // shows which of the two was written.
    const QString second = makeJpeg(d, "two/x.jpg", 0xff00ff00, 80);
    const QString notPicture = d.write("one/notes.jpg", "just text");
    const QString out = d.file("out");
    QDir().mkpath(out);
    const CopyResult r = copyPictures({first, second, notPicture}, out);
    // The first x.jpg wins. The second is skipped because this run wrote the target, and notes.jpg
    // because its content is text, whatever its extension says.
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

TEST(BatchFiles, EachFileInTheWayIsSkippedWithItsReasonAndTheRestCopied)
{
    qmtest::DataFolder d;
    const QString out = d.file("out");
    QDir().mkpath(out);
    const QString good = makeJpeg(d, "in/good.jpg", 0xffff0000);
    const QString blocked = makeJpeg(d, "in/blocked.jpg", 0xff00ff00);
    QDir().mkpath(out + "/blocked.jpg"); // a folder where the copy would go
    const QString linked = makeJpeg(d, "in/linked.jpg", 0xff0000ff);
    // A hard link shares its data with the source, so emptying the target for writing would empty
    // the source too.
    ASSERT_EQ(::link(QFile::encodeName(linked).constData(),
                     QFile::encodeName(out + "/linked.jpg").constData()),
              0); // the same file under the target name
    const QString pointed = makeJpeg(d, "in/pointed.jpg", 0xff00ffff);
    ASSERT_TRUE(QFile::link(pointed, out + "/pointed.jpg"));
    const QString pipe = d.file("in/pipe.jpg");
    // Opening a pipe for reading normally waits until somebody writes to it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0); // must not stall the run
    const QString missing = d.file("in/missing.jpg");
    const QString full = makeJpeg(d, "in/full.jpg", 0xffffff00);
    const QByteArray jpeg = qmtest::readAll(full);
    // The first 200 bytes are enough to recognise a jpeg but not to read one, so the reason
    // differs from that for plain text.
    const QString truncated = d.write("in/truncated.jpg", jpeg.left(200));
    // Carries this process's own id, like a leftover whose process number has come round again.
    d.write(QStringLiteral("out/.good.jpg.%1.tmp").arg(::getpid()), "left by a killed run");

    const QStringList sources{good, blocked, linked, pointed, pipe, missing, truncated, full};
    const QByteArray linkedBefore = qmtest::readAll(linked);
    const CopyResult r = copyPictures(sources, out);
    EXPECT_EQ(r.copied, 2) << r.skipped.join("\n").toStdString();
    // With the two copies this accounts for all eight sources.
    EXPECT_EQ(r.skipped.size(), 6);
    EXPECT_EQ(reasonFor(r, blocked), "a folder of that name is in the way");
    EXPECT_EQ(reasonFor(r, linked), "it is already in that folder");
    EXPECT_EQ(reasonFor(r, pointed), "it is already in that folder");
    EXPECT_EQ(reasonFor(r, pipe), "not a file");
    EXPECT_EQ(reasonFor(r, missing), "not a file");
    EXPECT_EQ(reasonFor(r, truncated), "not a readable jpeg picture");
    EXPECT_TRUE(sameBytes(good, out + "/good.jpg"));
    EXPECT_TRUE(sameBytes(full, out + "/full.jpg"));
    EXPECT_TRUE(QFileInfo(out + "/blocked.jpg").isDir());
    EXPECT_EQ(qmtest::readAll(linked), linkedBefore);
    EXPECT_TRUE(QFileInfo(out + "/pointed.jpg").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(out + "/truncated.jpg"));
    // Nothing of a temporary file stays, the stale one included.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
}

TEST(BatchFiles, AHeaderBeyondTheFirstBytesIsStillRead)
{
    qmtest::DataFolder d;
    const QByteArray plain = qmtest::readAll(makeJpeg(d, "plain.jpg", 0xff336699));
    // A 60 KB comment segment right after the start of image puts the frame header far in.
    QByteArray comment("\xFF\xFE", 2);
    // A jpeg segment stores its length high byte first and counts the two length bytes themselves:
    // 60000 is written as 0xEA 0x60 and followed by 59998 bytes of filling.
    const int length = 60000;
    comment.append(char(length >> 8)).append(char(length & 0xff));
    comment.append(QByteArray(length - 2, 'c'));
    // The first two bytes are the start-of-image marker, which has to stay in front of the
    // comment.
    const QString late = d.write("in/late.jpg", plain.left(2) + comment + plain.mid(2));
    EXPECT_EQ(pictureHeaderError(late), "");
    const QString out = d.file("out");
    QDir().mkpath(out);
    const CopyResult r = copyPictures({late}, out);
    EXPECT_EQ(r.copied, 1) << r.skipped.join("\n").toStdString();
    EXPECT_TRUE(sameBytes(late, out + "/late.jpg"));
    EXPECT_EQ(pictureHeaderError(d.write("text.jpg", QByteArray(40000, 't'))), "not a picture");
}

TEST(BatchFiles, ALongRunKeepsItsOrderAndLeavesNoDescriptorOpenHoweverItEnds)
{
    qmtest::DataFolder d;
    const QString out = d.file("out");
    QDir().mkpath(out);
    QStringList sources;
    // Only number 100 is no picture, so a failure in mid-run must neither stop the copies behind
    // it nor shift their order.
    for (int i = 0; i < 150; ++i)
        sources << (i == 100
                        ? d.write("in/bad100.jpg", "not a picture")
                        : makeJpeg(d, QStringLiteral("in/p%1.jpg").arg(i), 0xff000000u + i, 8));
    std::vector<int> previewed;
    const CopyResult r = copyPictures(sources, out, [&](int i) { previewed.push_back(i); });
    EXPECT_EQ(r.copied, 149);
    ASSERT_EQ(r.skipped.size(), 1);
    EXPECT_EQ(reasonFor(r, sources[100]), "not a picture");
    // The preview is called for the skipped source as well: 150 calls for 149 copies.
    ASSERT_EQ(previewed.size(), 150u);
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(previewed[size_t(i)], i);
    // Samples both ends of the list and the neighbours on either side of 64 and 128.
    for (int i : {0, 63, 64, 127, 128, 149})
        EXPECT_TRUE(sameBytes(sources[i], out + "/" + QFileInfo(sources[i]).fileName())) << i;
    EXPECT_EQ(openUnder(d.path()), 0);

    // A preview that fails ends the run; every source opened ahead is closed.
    const QString again = d.file("again");
    QDir().mkpath(again);
    EXPECT_THROW(copyPictures(sources, again,
                              [](int i) {
                                  if (i == 70)
                                      throw std::runtime_error("preview failed");
                              }),
                 std::runtime_error);
    EXPECT_EQ(openUnder(d.path()), 0);
    // The preview of number 70 fails before that file is copied, so numbers 0 to 69 remain. A
    // leftover temporary file would be hidden and would raise the count.
    EXPECT_EQ(QDir(again).entryList(QDir::Files | QDir::Hidden).size(), 70);
}

TEST(BatchFiles, DestinationMustBeAnExistingFolderNeverTheRootByDefault)
{
    qmtest::DataFolder d;
    const QString file = d.write("f.txt", "x");
    // No text, only a blank, a file instead of a folder, and a path that does not exist: each must
    // throw.
    for (const QString& box : {QString(), QString(" "), file, d.file("missing")})
        EXPECT_THROW(copyDestination(box), platform::Error) << box.toStdString();
    // The slash at the end is dropped, so file names can be joined to the result with a single
    // one.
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
    // "c.jpg" is refused because it is not a full path, although c names the same file and is
    // deleted at the end. The missing file and the folder make up the other two skips, and none of
    // the three stops the run.
    const DeleteResult r = deleteFiles({a, missing, b, "c.jpg", folder, link, c});
    EXPECT_EQ(r.deleted, 4); // a, b, the link, c
    EXPECT_EQ(r.skipped.size(), 3);
    for (const QString& p : {a, b, c})
        EXPECT_FALSE(QFileInfo::exists(p));
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target)); // a link goes itself, never its target
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
