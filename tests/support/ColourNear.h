#pragma once

#include <QColor>
#include <cstdlib>
#include <gtest/gtest.h>

namespace TestColours {

// Expects two colours to agree within a small rounding allowance: drawing through
// antialiasing and colour spaces is off by a step or two.
inline ::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 3) {
    const bool close = std::abs(actual.red() - expected.red()) <= tolerance &&
                       std::abs(actual.green() - expected.green()) <= tolerance &&
                       std::abs(actual.blue() - expected.blue()) <= tolerance;
    if (close) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour " << actual.name().toStdString()
                                         << ", expected " << expected.name().toStdString();
}

} // namespace TestColours
