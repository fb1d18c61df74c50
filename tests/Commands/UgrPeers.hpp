#pragma once
// The peers' UGR data in the test data: a luminaire's IES file as the add-on's parameter list, and the UGR tables
// the peer programs computed for it.

#include "Photometry/ContractWriter.hpp"
#include "Photometry/IesPhotometry.hpp"
#include "Photometry/LuminaireRecords.hpp"
#include "Scene/SceneProject.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace CommandsTest {

inline std::string UgrPeerFile(const std::string& name) {
    return std::string(SOLVANE_TESTDATA_DIR) + "/ugr-peers/" + name;
}

inline std::vector<Kandelor::Photometry::ContractParameter> PeerLuminaire(const std::string& name = "sample-01.ies") {
    namespace P = Kandelor::Photometry;
    P::IesPhotometry ies;
    EXPECT_TRUE(P::ReadIesText(SceneTest::ReadText(UgrPeerFile(name)), ies).ok) << name;
    P::LuminaireSettings settings;
    settings.iesFileName = name;
    return P::WriteContractParameters(ies, settings);
}

// One row per room of a peer's UGR table (19 rooms x 10 columns: crosswise then endwise for the five reflectance
// sets).
inline std::vector<std::vector<double>> PeerTable(const std::string& name) {
    std::vector<std::vector<double>> rows;
    std::istringstream text(SceneTest::ReadText(UgrPeerFile(name)));
    std::string line;
    while (std::getline(text, line)) {
        std::vector<double> row;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(std::stod(cell));
        if (row.size() == 10)
            rows.push_back(row);
    }
    return rows;
}

} // namespace CommandsTest
