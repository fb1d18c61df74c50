#pragma once
// The pairs of sampled light a test compares, appended to the file SOLVANE_LIGHT_TABLE names (nothing when it is
// unset), one line each: test, quantity, program's value, reference, bound. Many runs of a test give each quantity's
// run-to-run spread on both sides, against which its bound is set.

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace TestSupport {

inline void RecordLight(const std::string& quantity, double value, double reference, double bound) {
    const char* file = std::getenv("SOLVANE_LIGHT_TABLE");
    if (file == nullptr || *file == '\0')
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ofstream out(file, std::ios::app);
    out.precision(9);
    out << (test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?")) << '\t'
        << quantity << '\t' << value << '\t' << reference << '\t' << bound << '\n';
}

} // namespace TestSupport
