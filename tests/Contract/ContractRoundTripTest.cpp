#include "Photometry/ContractReader.hpp"
#include "Photometry/ContractWriter.hpp"
#include "Photometry/ExternalIesFiles.hpp"
#include "Photometry/Utf8Text.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace Kandelor::Photometry {
namespace {

using Testing::ExternalIesFiles;
using Testing::ExternalIesFolder;
using Testing::ReadWholeFile;

constexpr double Pi = 3.141592653589793;

// The host keeps angle parameters in radians; the conversion both ways is part of every real round trip.
std::vector<ContractParameter> ThroughHost(std::vector<ContractParameter> parameters) {
    for (ContractParameter& p : parameters)
        if (p.type == ContractParameterType::Angle)
            p.value = (p.value * Pi / 180.0) * 180.0 / Pi;
    return parameters;
}

// What a record becomes when written into the contract and read back: the documented differences, nothing else.
IesPhotometry AfterRoundTrip(IesPhotometry ies) {
    ies.formatVersion = 3;
    for (const std::string& line : ies.otherLines)
        ies.keywords.push_back({"OTHER", line});
    ies.otherLines.clear();
    if (ies.tiltMode != 2)
        ies.tiltFile.clear();
    ies.tiltFile = TruncateUtf8(ies.tiltFile, 255);
    if (ies.tiltMode != 1) {
        ies.tiltGeometry = 1;
        ies.tiltAngles.clear();
        ies.tiltFactors.clear();
    }
    return ies;
}

void ExpectSameRecord(const IesPhotometry& a, const IesPhotometry& b) {
    EXPECT_EQ(a.formatVersion, b.formatVersion);
    ASSERT_EQ(a.keywords.size(), b.keywords.size());
    for (size_t i = 0; i < a.keywords.size(); ++i) {
        EXPECT_EQ(a.keywords[i].name, b.keywords[i].name) << i;
        EXPECT_EQ(a.keywords[i].value, b.keywords[i].value) << i;
    }
    EXPECT_EQ(a.otherLines, b.otherLines);
    EXPECT_EQ(a.tiltMode, b.tiltMode);
    EXPECT_EQ(a.tiltFile, b.tiltFile);
    EXPECT_EQ(a.tiltGeometry, b.tiltGeometry);
    EXPECT_EQ(a.tiltAngles, b.tiltAngles);
    EXPECT_EQ(a.tiltFactors, b.tiltFactors);
    EXPECT_EQ(a.numberOfLamps, b.numberOfLamps);
    EXPECT_EQ(a.lumensPerLamp, b.lumensPerLamp);
    EXPECT_EQ(a.candelaMultiplier, b.candelaMultiplier);
    EXPECT_EQ(a.photometricType, b.photometricType);
    EXPECT_EQ(a.unitsType, b.unitsType);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.ballastFactor, b.ballastFactor);
    EXPECT_EQ(a.futureUse, b.futureUse);
    EXPECT_EQ(a.inputWatts, b.inputWatts);
    EXPECT_EQ(a.verticalAngles, b.verticalAngles);
    EXPECT_EQ(a.horizontalAngles, b.horizontalAngles);
    EXPECT_EQ(a.candela, b.candela);
}

void ExpectSameLight(const IesPhotometry& a, const IesPhotometry& b) {
    EXPECT_EQ(TotalLuminousFlux(a), TotalLuminousFlux(b));
    EXPECT_EQ(PeakIntensity(a), PeakIntensity(b));
    for (double gamma = 0; gamma <= 180; gamma += 7.5)
        for (double c = 0; c < 360; c += 12.5)
            ASSERT_EQ(IntensityAt(a, gamma, c), IntensityAt(b, gamma, c)) << "gamma " << gamma << " C " << c;
}

TEST(ContractRoundTrip, Cu3ComesBackWithTheSameLight) {
    IesPhotometry original;
    const IesReadResult read = ReadIesText(ReadWholeFile(ExternalIesFolder() / "cu-3.ies"), original);
    ASSERT_TRUE(read.ok) << read.error;

    const LuminaireSettings settings{.iesFileName = "cu-3.ies",
                                     .centerZ = -0.05,
                                     .c0Rotation = 33.3,
                                     .tiltAngle = 12.5,
                                     .tiltDirection = 270,
                                     .maintenanceFactor = 0.75,
                                     .symbolFill = 4};
    const std::vector<ContractParameter> parameters = WriteContractParameters(original, settings);
    ASSERT_EQ(parameters.size(), 55u);
    const ContractParameter* flux = FindContractParameter(parameters, "kdLuminousFlux");
    ASSERT_NE(flux, nullptr);
    EXPECT_NEAR(flux->value, 13359.57, 13359.57 * 0.005); // the reference flux of the test data
    EXPECT_EQ(FindContractParameter(parameters, "kdManufacturer")->text, "RAB LIGHTING INC.");
    EXPECT_EQ(FindContractParameter(parameters, "kdLamp")->text, "ARBAY2-95");
    const ContractParameter* candela = FindContractParameter(parameters, "kdCandela");
    EXPECT_EQ(candela->rows, 25);
    EXPECT_EQ(candela->columns, 37);

    IesPhotometry back;
    const ContractReadResult result = ReadContractParameters(ThroughHost(parameters), back);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.contractVersion, 7);
    ExpectSameRecord(back, AfterRoundTrip(original));
    ExpectSameLight(back, original);
    EXPECT_EQ(TotalLuminousFlux(back), flux->value);

    const LuminaireSettings settingsBack = ReadLuminaireSettings(parameters);
    EXPECT_EQ(settingsBack.iesFileName, settings.iesFileName);
    EXPECT_EQ(settingsBack.centerZ, settings.centerZ);
    EXPECT_EQ(settingsBack.maintenanceFactor, settings.maintenanceFactor);
    EXPECT_EQ(settingsBack.symbolFill, 0);
    const LuminaireSettings viaHost = ReadLuminaireSettings(ThroughHost(parameters));
    EXPECT_NEAR(viaHost.c0Rotation, settings.c0Rotation, 1e-12);
    EXPECT_NEAR(viaHost.tiltAngle, settings.tiltAngle, 1e-12);
    EXPECT_NEAR(viaHost.tiltDirection, settings.tiltDirection, 1e-12);
}

TEST(ContractRoundTrip, EveryExternalFile) {
    const auto files = ExternalIesFiles();
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        IesPhotometry original;
        const IesReadResult read = ReadIesText(ReadWholeFile(path), original);
        ASSERT_TRUE(read.ok) << read.error;
        const auto parameters = WriteContractParameters(original, LuminaireSettings{});
        ASSERT_EQ(parameters.size(), 55u);
        for (const std::string& row : FindContractParameter(parameters, "kdIesKeywords")->texts)
            EXPECT_LE(row.size(), 255u);
        IesPhotometry back;
        const ContractReadResult result = ReadContractParameters(ThroughHost(parameters), back);
        ASSERT_TRUE(result.ok) << result.error;
        ExpectSameRecord(back, AfterRoundTrip(original));
        ExpectSameLight(back, original);
    }
}

TEST(ContractRoundTrip, DocumentedDifferences) {
    IesPhotometry ies;
    ies.formatVersion = 1;
    ies.keywords = {{"TEST", std::string(300, 'a') + "\nsegunda"}, {"LUMCAT", "A\nB"}};
    ies.otherLines = {"rotulo solto"};
    ies.tiltMode = 0;
    ies.tiltFile = "sobra.tlt";
    ies.tiltGeometry = 3;
    ies.tiltAngles = {0, 90};
    ies.tiltFactors = {1, 0.5};

    // Without angles and candela values: one angle 0 each way and the value 0.
    IesPhotometry back;
    ASSERT_TRUE(ReadContractParameters(WriteContractParameters(ies, LuminaireSettings{}), back).ok);
    EXPECT_EQ(back.verticalAngles, std::vector<double>{0.0});
    EXPECT_EQ(back.horizontalAngles, std::vector<double>{0.0});
    EXPECT_EQ(back.candela, (std::vector<std::vector<double>>{{0.0}}));

    ies.verticalAngles = {0, 90};
    ies.horizontalAngles = {0};
    ies.candela = {{10, 5}};
    ASSERT_TRUE(ReadContractParameters(WriteContractParameters(ies, LuminaireSettings{}), back).ok);
    EXPECT_EQ(back.formatVersion, 3);
    ASSERT_EQ(back.keywords.size(), 3u);
    // Cut at 248 bytes: a line feed appears where the value was cut, the one it held stays.
    EXPECT_EQ(back.keywords[0].value, std::string(248, 'a') + "\n" + std::string(52, 'a') + "\nsegunda");
    EXPECT_EQ(back.keywords[1].value, "A\nB");
    EXPECT_EQ(back.keywords[2].name, "OTHER");
    EXPECT_EQ(back.keywords[2].value, "rotulo solto");
    EXPECT_TRUE(back.otherLines.empty());
    EXPECT_TRUE(back.tiltFile.empty());
    EXPECT_EQ(back.tiltGeometry, 1);
    EXPECT_TRUE(back.tiltAngles.empty());

    ies.tiltMode = 1;
    ASSERT_TRUE(ReadContractParameters(WriteContractParameters(ies, LuminaireSettings{}), back).ok);
    EXPECT_EQ(back.tiltGeometry, 3);
    EXPECT_EQ(back.tiltFactors, (std::vector<double>{1, 0.5}));
    EXPECT_TRUE(back.tiltFile.empty());
    EXPECT_EQ(back.candela, ies.candela);
}

} // namespace
} // namespace Kandelor::Photometry
