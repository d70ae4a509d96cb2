// platform::keychain::KeyFileStore: one file per set of attributes, holding the secret exactly,
// mode 0600, inside its folder whatever the attributes say; bad input gets a clear error and
// leaves every file as it was.

#include "platform/keychain/KeyFileStore.h"
#include "support/ScopedEnv.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <sys/stat.h>

using platform::keychain::Attributes;
using platform::keychain::KeychainError;
using platform::keychain::KeyFileStore;
using platform::keychain::userConfigFolder;

namespace {

// Drives the file-backed secret store inside temporary folders and then looks at the disk itself,
// so names, modes and contents are checked independently of the store's own lookup. The error
// tests compare whole messages, and afterwards confirm that existing files and folders are still
// as they were. The last test covers how the default folder is derived from the environment.
const Attributes kCatalogue{{"application", "quillmere"}, {"key", "catalogue"}};

// Hidden entries are included so that a leftover temporary file with a leading dot would show up
// too. The names come sorted, which lets callers compare whole lists.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The mask drops the file type and keeps the permission and special bits: a regular file's 0100600
// becomes 0600. A failed stat gives 0, which cannot pass for the expected 0600.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// Turns the outcome into text, so a call that wrongly succeeds shows up as "no error" in the
// comparison. Other exception types are not caught and fail the test by themselves.
std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const KeychainError& e) {
        return e.what();
    }
    return "no error";
}

TEST(KeyFileStore, StoresLooksUpReplacesAndRemoves)
{
    qmtest::DataFolder dir;
    KeyFileStore store(dir.file("quillmere")); // made at the first store
    // The folder does not exist yet; that counts as "no secret", not as an error.
    EXPECT_EQ(store.lookup(kCatalogue), std::nullopt);
    EXPECT_FALSE(store.remove(kCatalogue));

    store.store("Catalogue key", kCatalogue, "00112233445566778899aabbccddeeff");
    const QString path = dir.file("quillmere/application=quillmere,key=catalogue.secret");
    EXPECT_EQ(store.pathFor(kCatalogue), path);
    EXPECT_EQ(qmtest::readAll(path), "00112233445566778899aabbccddeeff"); // exactly the secret
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(store.lookup(kCatalogue), QByteArray("00112233445566778899aabbccddeeff"));

    store.store("Catalogue key", kCatalogue, "second");
    EXPECT_EQ(store.lookup(kCatalogue), QByteArray("second"));
    // Still a single file after the replacement: no second copy or temporary file stays behind.
    EXPECT_EQ(entries(dir.file("quillmere")), QStringList{QFileInfo(path).fileName()});

    EXPECT_TRUE(store.remove(kCatalogue));
    EXPECT_EQ(store.lookup(kCatalogue), std::nullopt);
    EXPECT_FALSE(store.remove(kCatalogue));
    EXPECT_TRUE(entries(dir.file("quillmere")).isEmpty());
}

TEST(KeyFileStore, ReplacedFileIsPrivateWhateverItsOldMode)
{
    qmtest::DataFolder dir;
    KeyFileStore store(dir.path());
    const QString path = store.pathFor(kCatalogue);
    dir.write(QFileInfo(path).fileName(), "old");
    // The old file is made readable by others, so a store that merely kept its mode would be
    // caught.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    store.store("Catalogue key", kCatalogue, "new");
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(qmtest::readAll(path), "new");
}

// Every set of attributes gets its own file, inside the folder.
TEST(KeyFileStore, AttributesNameOneFileInsideTheFolder)
{
    qmtest::DataFolder dir;
    KeyFileStore store(dir.file("secrets"));
    // The sets are chosen to collide or escape under naive naming. Joined without escaping, {a:
    // "b,c=d"} and {a: b, c: d} would both become "a=b,c=d", and the values with slashes would
    // lead to another folder.
    const Attributes sets[] = {
        {{"application", "quillmere"}, {"key", "catalogue"}},
        {{"application", "quillmere"}, {"key", "catalogue"}, {"user", "a"}},
        {{"server", "../../etc/passwd"}},
        {{"server", "/"}},
        {{"a", "b,c=d"}},
        {{"a", "b"}, {"c", "d"}},
        {{"a", ""}},
        {{"..", ".."}},
        {{"mail", "ana@ex\u00e4mple.org"}},
        {{"x", "with space\nand newline"}},
    };
    QStringList paths;
    for (const Attributes& attributes : sets) {
        const QString path = store.pathFor(attributes);
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(QFileInfo(path).absolutePath(), dir.file("secrets"));
        EXPECT_FALSE(paths.contains(path));
        paths << path;
        // Each secret is the path of its own file, so the lookups below would reveal two sets
        // sharing a file.
        store.store("label", attributes, path.toUtf8());
    }
    EXPECT_EQ(entries(dir.file("secrets")).size(), std::size(sets));
    for (const Attributes& attributes : sets)
        EXPECT_EQ(store.lookup(attributes), store.pathFor(attributes).toUtf8());
    // Nothing was created next to the folder either.
    EXPECT_EQ(entries(dir.path()), QStringList{"secrets"});
}

TEST(KeyFileStore, BadInputGetsAClearErrorAndChangesNothing)
{
    qmtest::DataFolder dir;
    KeyFileStore store(dir.file("quillmere"));
    // An unrelated secret that must survive all the failing calls below.
    store.store("kept", {{"kept", "1"}}, "kept secret");
    const QString keyPath = store.pathFor(kCatalogue);
    // The folder is given a child because an empty one could be removed or replaced by a rename; a
    // folder with content cannot.
    QDir().mkpath(keyPath + "/inside"); // a folder where the key file should be

    struct Case {
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    // The text is built at run time because it contains the temporary path. A failed store puts
    // the secret's label in front of this file error.
    const std::string folderError =
        "Cannot create file \"" + keyPath.toStdString() + "\". Is a directory";
    const Case cases[] = {
        {"lookup over a folder", [&] { store.lookup(kCatalogue); },
         "Cannot read file \"" + keyPath.toStdString() + "\". Is a directory"},
        {"store over a folder", [&] { store.store("Catalogue key", kCatalogue, "s"); },
         "Cannot store \"Catalogue key\": " + folderError},
        {"remove a folder", [&] { store.remove(kCatalogue); },
         "Cannot delete file \"" + keyPath.toStdString() + "\". Is a directory"},
        {"no attributes", [&] { store.store("x", {}, "s"); },
         "A secret needs at least one attribute to be found by."},
        {"lookup without attributes", [&] { store.lookup({}); },
         "A secret needs at least one attribute to be found by."},
        {"empty attribute name",
         [&] {
             store.store("x", {{"", "v"}}, "s");
         },
         "A secret's attribute names cannot be empty."},
        {"empty secret",
         [&] {
             store.store("x", {{"n", "v"}}, "");
         },
         "An empty secret cannot be stored."},
        {"NUL in the secret",
         [&] {
             // The explicit length keeps the NUL and the b; without it the literal would end at
             // the NUL and the secret would be a plain "a".
             store.store("x", {{"n", "v"}}, QByteArray("a\0b", 3));
         },
         "A secret cannot hold NUL bytes."},
        {"not UTF-8",
         [&] {
             // The bytes 0xff and 0xfe occur nowhere in valid UTF-8.
             store.store("x", {{"n", "v"}}, "\xff\xfe");
         },
         "A secret must be UTF-8 text."},
        {"name too long",
         [&] {
             // 300 characters exceed the 255 bytes that common Linux file systems allow for one
             // file name.
             store.store("x", {{"n", QString(300, 'v')}}, "s");
         },
         "The attributes \"n=" + std::string(300, 'v') + "\" are too long for a key file name."},
    };
    // The cases share one store and run in order, so the checks after the loop cover the effect of
    // all of them together.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.call), c.message);
    }
    // The first entry is the obstructing folder, not a key file. The parentheses keep the macro
    // from splitting the list at its comma.
    EXPECT_EQ(entries(dir.file("quillmere")),
              (QStringList{"application=quillmere,key=catalogue.secret", "kept=1.secret"}));
    // The refused remove must not have emptied the folder before failing.
    EXPECT_EQ(entries(keyPath), QStringList{"inside"});
    EXPECT_EQ(store.lookup({{"kept", "1"}}), QByteArray("kept secret"));
}

TEST(KeyFileStore, AFileWhereTheFolderShouldBeIsAClearError)
{
    qmtest::DataFolder dir;
    // A plain file takes the folder's name, so the folder cannot be made at the first store.
    dir.write("quillmere", "a file");
    KeyFileStore store(dir.file("quillmere"));
    EXPECT_EQ(errorOf([&] { store.store("Catalogue key", kCatalogue, "s"); }),
              "Cannot store \"Catalogue key\": Cannot create file \"" +
                  dir.file("quillmere").toStdString() + "\". The folder cannot be made.");
    EXPECT_EQ(qmtest::readAll(dir.file("quillmere")), "a file");
}

TEST(KeyFileStore, UserConfigFolderFollowsXdgConfigHome)
{
    const QString home = QDir::homePath();
    struct Case {
        QByteArray xdg;
        QString folder;
    };
    // Only an absolute XDG_CONFIG_HOME is followed; an empty or relative one falls back to .config
    // in the home folder.
    const Case cases[] = {
        {"/srv/cfg", "/srv/cfg/quillmere"},
        {"", home + "/.config/quillmere"},
        {"relative/cfg", home + "/.config/quillmere"}, // not absolute: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.toStdString());
        // Scoped to one turn of the loop, so each case has its own setting.
        qmtest::ScopedEnv env("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(userConfigFolder(), c.folder);
    }
}

} // namespace
