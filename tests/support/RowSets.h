#pragma once

#include <gtest/gtest.h>

// A long table whose every row starts a process of its own, in row sets: a TEST_P
// instantiated with rowSets() runs the rows whose index falls into its set, so that CTest's
// shards of the program share the table's rows and none holds it all.
namespace test_support {

inline constexpr int rowSetCount = 4;

inline auto rowSets() {
    return ::testing::Range(0, rowSetCount);
}

inline bool inRowSet(int row, int set) {
    return row % rowSetCount == set;
}

} // namespace test_support
