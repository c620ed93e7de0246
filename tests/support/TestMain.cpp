/*
 * Starts the test program, with the PrivateHome object made before GoogleTest and Qt start and
 * kept until the tests end.
 */
#include "support/PrivateHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const PrivateHome home;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("StapelmausTest"));
    QApplication::setOrganizationName(QStringLiteral("StapelmausTest"));
    return RUN_ALL_TESTS();
}
