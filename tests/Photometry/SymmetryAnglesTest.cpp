// An angle table whose end a file wrote a rounding off a symmetry's boundary reads as that boundary, said in a
// warning naming the field and the value as written: one table for the flux, the intensities and everything drawn
// from them. An end outside the rounding reads as written.

#include "Photometry/SymmetryAngles.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Photometry/IesPhotometry.hpp"

using namespace Kandelor::Photometry;

namespace {

std::vector<double> Steps(double from, double to, double step) {
    std::vector<double> out;
    for (int i = 0; from + i * step <= to + 1e-9; ++i)
        out.push_back(from + i * step);
    return out;
}

// A type C table with a value of its own at every angle: no plane alike to another or to its mirror, so a table read
// with another symmetry reads other light.
IesPhotometry Table(const std::vector<double>& vertical, const std::vector<double>& horizontal) {
    IesPhotometry p;
    p.lumensPerLamp = -1;
    p.verticalAngles = vertical;
    p.horizontalAngles = horizontal;
    for (std::size_t h = 0; h < horizontal.size(); ++h) {
        std::vector<double>& row = p.candela.emplace_back();
        for (std::size_t v = 0; v < vertical.size(); ++v)
            row.push_back(1000.0 - 3.0 * static_cast<double>(v) + 7.0 * static_cast<double>(h));
    }
    return p;
}

struct Read {
    IesReadResult result;
    IesPhotometry photometry;
};

Read ReadWritten(const IesPhotometry& p) {
    Read read;
    read.result = ReadIesText(WriteIesText(p), read.photometry);
    return read;
}

std::string Warning(const std::string& field, const std::string& written, const std::string& boundary) {
    return field + ": " + written + " lido como " + boundary + " (arredondamento de ate 0.01 grau)";
}

// The flux and the intensity in every direction of a sweep finer than any table's step, past every end.
void ExpectSameLight(const IesPhotometry& read, const IesPhotometry& exact) {
    EXPECT_EQ(TotalLuminousFlux(read), TotalLuminousFlux(exact));
    std::size_t differing = 0;
    for (double gamma = -1.5; gamma <= 181.5; gamma += 1.0)
        for (double c = -9.0; c <= 369.0; c += 2.0)
            if (IntensityAt(read, gamma, c) != IntensityAt(exact, gamma, c) && ++differing <= 3)
                ADD_FAILURE() << "gamma " << gamma << " C " << c << ": " << IntensityAt(read, gamma, c) << " against "
                              << IntensityAt(exact, gamma, c);
    EXPECT_EQ(differing, 0u);
}

} // namespace

// Every boundary of every type C symmetry, at either end, written a ten-thousandth and a hundredth to either side of
// it where the list stays ascending: the table reads as the exact one, with one warning. Two hundredths off, it reads
// as written, with no warning of its own.
TEST(SymmetryAngles, AnEndWithinTheRoundingOfABoundaryReadsAsTheBoundary) {
    enum class End { First, Last };
    const struct {
        const char* name;
        std::vector<double> vertical, horizontal;
        bool ofVertical;
        End end;
    } cases[] = {
        {"vertical 0 of 0-90", Steps(0, 90, 5), Steps(0, 90, 15), true, End::First},
        {"vertical 90 of 0-90", Steps(0, 90, 5), Steps(0, 90, 15), true, End::Last},
        {"vertical 90 of 90-180", Steps(90, 180, 5), Steps(0, 180, 15), true, End::First},
        {"vertical 180 of 0-180", Steps(0, 180, 5), {0}, true, End::Last},
        {"horizontal 0 of 0-90", Steps(0, 90, 5), Steps(0, 90, 15), false, End::First},
        {"horizontal 90 of 0-90", Steps(0, 90, 5), Steps(0, 90, 15), false, End::Last},
        {"horizontal 180 of 0-180", Steps(0, 90, 5), Steps(0, 180, 15), false, End::Last},
        {"horizontal 90 of 90-270", Steps(0, 180, 5), Steps(90, 270, 15), false, End::First},
        {"horizontal 270 of 90-270", Steps(0, 180, 5), Steps(90, 270, 15), false, End::Last},
        {"horizontal 0 of 0-360", Steps(0, 180, 5), Steps(0, 360, 15), false, End::First},
        {"horizontal 360 of 0-360", Steps(0, 180, 5), Steps(0, 360, 15), false, End::Last},
        {"horizontal 180 of 180-360", Steps(0, 90, 5), Steps(180, 360, 15), false, End::First},
    };
    for (const auto& c : cases) {
        const IesPhotometry exactTable = Table(c.vertical, c.horizontal);
        const Read exact = ReadWritten(exactTable);
        ASSERT_TRUE(exact.result.ok) << c.name << ": " << exact.result.error;
        const std::string field = c.ofVertical ? "angulos verticais" : "angulos horizontais";
        for (const double off : {0.0001, -0.0001, 0.01, -0.01, 0.02, -0.02}) {
            IesPhotometry written = exactTable;
            std::vector<double>& angles = c.ofVertical ? written.verticalAngles : written.horizontalAngles;
            double& end = c.end == End::First ? angles.front() : angles.back();
            const double boundary = end;
            end += off;
            if (!IsAscending(angles))
                continue;
            SCOPED_TRACE(std::string(c.name) + " written " + FormatNumber(end));
            const Read read = ReadWritten(written);
            ASSERT_TRUE(read.result.ok) << read.result.error;
            const std::vector<double>& readAngles =
                c.ofVertical ? read.photometry.verticalAngles : read.photometry.horizontalAngles;
            const double readEnd = c.end == End::First ? readAngles.front() : readAngles.back();
            const std::string warning = Warning(field, FormatNumber(end), FormatNumber(boundary));
            if (std::abs(off) <= 0.01) {
                EXPECT_EQ(readEnd, boundary);
                std::vector<std::string> warnings{warning};
                warnings.insert(warnings.end(), exact.result.warnings.begin(), exact.result.warnings.end());
                EXPECT_EQ(read.result.warnings, warnings);
                EXPECT_EQ(read.photometry.verticalAngles, exact.photometry.verticalAngles);
                EXPECT_EQ(read.photometry.horizontalAngles, exact.photometry.horizontalAngles);
                EXPECT_EQ(read.photometry.candela, exact.photometry.candela);
                ExpectSameLight(read.photometry, exact.photometry);
            } else {
                EXPECT_EQ(readEnd, end);
                for (const std::string& w : read.result.warnings)
                    EXPECT_EQ(w.find("lido como"), std::string::npos) << w;
            }
        }
    }
}

// What the rounding does not reach: an end within the angle tolerance every comparison already takes as equal, a
// list of one angle (a rotationally symmetric table has no boundary), an end whose neighbour lies at the boundary, and
// the tables of type B. Ends of both lists within it are each read and each said as the file writes them, in the
// order of the lists.
TEST(SymmetryAngles, WhatTheRoundingDoesNotReachReadsAsWritten) {
    const struct {
        const char* name;
        IesPhotometry table;
        std::vector<double> vertical, horizontal; // as read
        std::vector<std::string> warnings;        // of the rounding
    } cases[] = {
        {"within the angle tolerance",
         Table({0, 45, 90.0000001}, {0, 180.0000001}),
         {0, 45, 90.0000001},
         {0, 180.0000001},
         {}},
        {"one horizontal angle", Table({0, 45, 90}, {0.005}), {0, 45, 90}, {0.005}, {}},
        {"a neighbour at the boundary",
         Table({0, 45, 90}, {0, 90, 180, 180.005}),
         {0, 45, 90},
         {0, 90, 180, 180.005},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read read = ReadWritten(c.table);
        ASSERT_TRUE(read.result.ok) << read.result.error;
        EXPECT_EQ(read.photometry.verticalAngles, c.vertical);
        EXPECT_EQ(read.photometry.horizontalAngles, c.horizontal);
        std::vector<std::string> rounding;
        for (const std::string& w : read.result.warnings)
            if (w.find("lido como") != std::string::npos)
                rounding.push_back(w);
        EXPECT_EQ(rounding, c.warnings);
    }
    // The file's own texts, in the order of the lists.
    IesPhotometry both;
    const IesReadResult result = ReadIesText("IESNA:LM-63-2002\nTILT=NONE\n1 -1 1 3 3 1 2 0 0 0\n1 1 0\n"
                                             "-0.00010 90 179.995\n.01 180 359.9999\n3 2 1\n3 2 1\n3 2 1\n",
                                             both);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(both.verticalAngles, (std::vector<double>{0, 90, 180}));
    EXPECT_EQ(both.horizontalAngles, (std::vector<double>{0, 180, 360}));
    EXPECT_EQ(result.warnings, (std::vector<std::string>{Warning("angulos verticais", "-0.00010", "0"),
                                                         Warning("angulos verticais", "179.995", "180"),
                                                         Warning("angulos horizontais", ".01", "0"),
                                                         Warning("angulos horizontais", "359.9999", "360")}));

    IesPhotometry flood = Table({-90, 0, 90.0001}, {0, 90.0001});
    flood.photometricType = 2;
    const Read read = ReadWritten(flood);
    ASSERT_TRUE(read.result.ok) << read.result.error;
    EXPECT_EQ(read.photometry.verticalAngles, flood.verticalAngles);
    EXPECT_EQ(read.photometry.horizontalAngles, flood.horizontalAngles);
    IesPhotometry asGiven = flood;
    EXPECT_TRUE(ReadAtSymmetryBoundaries(asGiven, kIesFieldNames).empty());
}
