#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Window tests need a real QApplication (run under Xvfb by the test command). A window that
// encrypts makes the user's catalogue key: keep it away from the real keyring and config folder.
int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qm-test-bus");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
