/*
 * Checks the command that would open a file or address in the desktop's own program, without
 * running it. openExternalCommand returns a program with its arguments, or nothing and an error
 * text when it refuses the target.
 */
#include "platform/os/OpenExternal.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using platform::os::openExternalCommand;

TEST(OpenExternal, OneArgumentForTheOpenerAndNoShell)
{
    qmtest::DataFolder dir;
    const QString odd = dir.write("-rf; echo $(whoami) 'x'.txt", "x");
    const QString oldCwd = QDir::currentPath();
    // The relative name resolves only from its own folder. The old folder is restored before the
    // first assertion that can end the test, since the setting is shared by the whole process.
    QDir::setCurrent(dir.path());
    const auto relative = openExternalCommand("-rf; echo $(whoami) 'x'.txt");
    QDir::setCurrent(oldCwd);
    ASSERT_TRUE(relative.has_value());
    EXPECT_EQ(relative->program, "xdg-open");
    // Made absolute: a name that starts with "-" cannot pass as an option.
    EXPECT_EQ(relative->arguments, QStringList({odd}));

    const struct {
        const char* target;
        const char* argument;
    } addresses[] = {
        {"https://example.org/a b?q=1", "https://example.org/a%20b?q=1"},
        {"http://example.org/", "http://example.org/"},
        {"mailto:ann@example.org", "mailto:ann@example.org"},
    };
    for (const auto& a : addresses) {
        const auto cmd = openExternalCommand(a.target);
        ASSERT_TRUE(cmd.has_value()) << a.target;
        EXPECT_EQ(cmd->arguments, QStringList({a.argument}));
    }
}

TEST(OpenExternal, RefusesWhatIsNeitherALocalFileNorAWebOrMailAddress)
{
    // A local file must exist and be given as a plain path; the file: form is refused like the
    // other schemes.
    for (const char* target : {"", "   ", "/no/such/file.txt", "javascript:alert(1)",
                               "file:///etc/passwd", "smb://host/share", "a\nb"}) {
        QString error;
        EXPECT_FALSE(openExternalCommand(target, &error).has_value()) << target;
        EXPECT_FALSE(error.isEmpty()) << target;
    }
}
