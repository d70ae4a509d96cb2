#include <QApplication>
#include <gtest/gtest.h>

// Window tests need a real QApplication (run under Xvfb by the test command).
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
