#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests of libraries without widgets run under a plain QCoreApplication.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
