// The add-on's luminaires read from the project, linear ones as pieces.

#include "SceneProject.hpp"

#include "AddOn/GuidText.hpp"
#include "AddOn/Log.hpp"
#include "LibraryParts/LibraryPartWriter.hpp"
#include "LibraryParts/LibraryTestFixture.hpp"
#include "LightSources/LinearParameters.hpp"
#include "Photometry/ContractReader.hpp"
#include "Simulation/LuminairePlacement.hpp"
#include "Simulation/ProjectLuminaires.hpp"
#include "Simulation/SceneGeometry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace SceneTest;
namespace A = Kandelor::Archicad;
namespace P = Kandelor::Photometry;
namespace S = Kandelor::Simulation;
using Type = P::ContractParameterType;

class LuminairesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Fixture::NewProject();
        Fixture::AddStorey(0, 0.0, "Térreo");
        Fixture::AddStorey(1, 3.0, "Superior");
        base = LuminaireParameters("cu-3.ies");
    }

    std::vector<S::Luminaire> Collect(std::set<short> storeys = {0, 1}) {
        return A::CollectLuminaires(storeys, guids, log);
    }

    std::vector<P::ContractParameter> With(std::initializer_list<P::ContractParameter> changes) {
        std::vector<P::ContractParameter> list = base;
        for (const auto& c : changes)
            SetParameter(list, c);
        return list;
    }

    std::vector<P::ContractParameter> base;
    std::set<API_Guid> guids;
    std::vector<std::string> log;
};

TEST_F(LuminairesTest, SwitchedOffLuminairesAreKnownButNotCalculated) {
    const API_Guid on = PlaceWithParameters(With({P::MakeParameter("kdDimming", Type::Real, 1.0000004, "", false)}), 1,
                                            2, 2.6, 1, API_LampID, 0.5);
    const API_Guid off =
        PlaceWithParameters(With({P::MakeParameter("kdLightOn", Type::Boolean, 0, "", false)}), 0, 0, 2.6);
    PlaceWithParameters({P::MakeParameter("width", Type::Length, 1, "", false)}, 0, 0, 0); // not the add-on's
    const auto luminaires = Collect();
    ASSERT_EQ(luminaires.size(), 1u);
    const S::Luminaire& l = luminaires[0];
    EXPECT_EQ(l.guidText, A::GuidText(on));
    EXPECT_EQ(l.name, "lum_" + A::GuidText(on).substr(0, 8));
    EXPECT_DOUBLE_EQ(l.dimming, 1.0);
    EXPECT_DOUBLE_EQ(l.x, 1);
    EXPECT_DOUBLE_EQ(l.y, 2);
    EXPECT_DOUBLE_EQ(l.z, 5.6);
    EXPECT_DOUBLE_EQ(l.rotation, 0.5);
    EXPECT_GT(l.photometry.candela.size(), 0u);
    EXPECT_EQ(guids, (std::set<API_Guid>{on, off}));
    EXPECT_EQ(log, std::vector<std::string>{"1 luminaria(s) desligada(s) (kdLightOn) fora do calculo"});
}

TEST_F(LuminairesTest, DisplayNameFallsBackToTheGuidAndRepairsTheDegreeSign) {
    const API_Guid plain = PlaceWithParameters(
        With({P::MakeTextParameter("kdCatalog", "", ""), P::MakeTextParameter("kdLuminaire", "", ""),
              P::MakeTextParameter("kdIesFileName", "", "")}),
        0, 0, 2.6);
    PlaceWithParameters(With({P::MakeTextParameter("kdCatalog", "", ""),
                              P::MakeTextParameter("kdLuminaire", "Spot 30\xC2\xA1\xC3\xA3 x2\xC2\xA1\xC3\xA3", "")}),
                        0, 0, 2.6);
    const auto luminaires = Collect({0});
    ASSERT_EQ(luminaires.size(), 2u);
    EXPECT_EQ(luminaires[0].displayName, "luminaria " + A::GuidText(plain).substr(1, 8));
    EXPECT_EQ(luminaires[1].displayName, "Spot 30\xC2\xB0 x2\xC2\xB0");
}

TEST_F(LuminairesTest, LuminaireWithoutPhotometryIsReportedOnceAndLeftOut) {
    std::vector<P::ContractParameter> broken = base;
    std::erase_if(broken, [](const P::ContractParameter& p) { return p.name == "kdCandela"; });
    const API_Guid guid = PlaceWithParameters(broken, 0, 0, 2.6);
    const auto luminaires = Collect();
    EXPECT_TRUE(luminaires.empty());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].rfind("luminaria " + A::GuidText(guid) + " ignorada: ", 0), 0u);
    EXPECT_EQ(log[1], "1 luminaria(s) com fotometria ilegivel fora do calculo");
    EXPECT_EQ(guids.size(), 1u);
}

// A negative value of a part's light (written before such values were refused, or typed in the host's parameter
// list) would reach Radiance as negative light, which lights nothing: the luminaire is left out, its line naming the
// field, and counted apart from the unreadable ones, never calculated as if it were dark. A dimming of 0 is switched
// off by the user and is calculated so; one above 1 is full output, said in a line of its own.
TEST_F(LuminairesTest, NegativeLightLeavesTheLuminaireOutNamingTheField) {
    const struct {
        P::ContractParameter change;
        std::string line; // after "luminaria <guid> ignorada: "; empty when the luminaire is calculated
        double dimming;
    } cases[] = {
        {P::MakeParameter("kdDimming", Type::Real, -0.5, "", false),
         "kdDimming: -0.5 e negativo, o calculo nao aceita luz negativa"},
        {P::MakeParameter("kdMaintenanceFactor", Type::Real, -1, "", false),
         "kdMaintenanceFactor: -1 e negativo, o calculo nao aceita luz negativa"},
        {P::MakeParameter("kdCandelaMultiplier", Type::Real, -1, "", true),
         "kdCandelaMultiplier: -1 e negativo, o calculo nao aceita luz negativa"},
        {P::MakeParameter("kdBallastFactor", Type::Real, -1, "", true),
         "kdBallastFactor: -1 e negativo, o calculo nao aceita luz negativa"},
        {P::MakeParameter("kdMaintenanceFactor", Type::Real, 0, "", false),
         "kdMaintenanceFactor: 0 fora da faixa do fator de manutencao (acima de 0 e ate 1)"},
        {P::MakeParameter("kdMaintenanceFactor", Type::Real, 1.25, "", false),
         "kdMaintenanceFactor: 1.25 fora da faixa do fator de manutencao (acima de 0 e ate 1)"},
        {P::MakeParameter("kdMaintenanceFactor", Type::Real, 1.00001, "", false),
         "kdMaintenanceFactor: 1.00001 fora da faixa do fator de manutencao (acima de 0 e ate 1)"},
        {P::MakeParameter("kdMaintenanceFactor", Type::Real, 1, "", false), "", 1.0},
        {P::MakeParameter("kdDimming", Type::Real, 0, "", false), "", 0.0},
        {P::MakeParameter("kdDimming", Type::Real, 1.7, "", false), "", 1.0},
    };
    std::vector<API_Guid> placed;
    for (const auto& c : cases)
        placed.push_back(PlaceWithParameters(With({c.change}), 1, 2, 2.6));
    const auto luminaires = Collect();
    std::vector<std::string> expectedLog;
    std::vector<std::pair<std::string, double>> expectedKept;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].line.empty())
            expectedKept.emplace_back(A::GuidText(placed[i]), cases[i].dimming);
        else
            expectedLog.push_back("luminaria " + A::GuidText(placed[i]) + " ignorada: " + cases[i].line);
    }
    expectedLog.push_back("cu-3.ies: kdDimming 1.7 lido como 1 (a dimerizacao vai de 0 a 1) - 1 luminaria(s)");
    expectedLog.push_back("7 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo");
    EXPECT_EQ(log, expectedLog);
    std::vector<std::pair<std::string, double>> kept;
    for (const S::Luminaire& l : luminaires)
        kept.emplace_back(l.guidText, l.dimming);
    EXPECT_EQ(kept, expectedKept);
    EXPECT_EQ(guids.size(), std::size(cases));
}

// One reading of a luminaire's light for every command that collects it. A ballast factor of 0 (a part made from a
// file that leaves it unset) is read as 1, as the glare rating reads it, and a photometry without light is calculated
// dark; each is said in one line per name and reason, the part's own value untouched. A dimming above 1 (80 typed for
// 80 %) is full output and said so; a rounding above 1 is full output that says nothing, a dimming of 0 a switch-off
// that says nothing. Luminaires that cannot be read are counted.
TEST_F(LuminairesTest, ZeroLightAndADimmingOutOfRangeAreReadOneWayAndNamed) {
    using Kind = A::LuminaireNote::Kind;
    const auto named = [&](const char* name, P::ContractParameter change) {
        return With({P::MakeTextParameter("kdCatalog", name, ""), change});
    };
    std::vector<P::ContractParameter> unreadable = base;
    std::erase_if(unreadable, [](const P::ContractParameter& p) { return p.name == "kdCandela"; });
    const API_Guid ballast1 =
        PlaceWithParameters(named("Reator", P::MakeParameter("kdBallastFactor", Type::Real, 0, "", true)), 1, 1, 2.6);
    const API_Guid dimmed80 =
        PlaceWithParameters(named("Oitenta", P::MakeParameter("kdDimming", Type::Real, 80, "", false)), 2, 1, 2.6);
    const API_Guid dark = PlaceWithParameters(
        named("Escura", P::MakeParameter("kdCandelaMultiplier", Type::Real, 0, "", true)), 3, 1, 2.6);
    const API_Guid off =
        PlaceWithParameters(named("Apagada", P::MakeParameter("kdDimming", Type::Real, 0, "", false)), 4, 1, 2.6);
    const API_Guid broken = PlaceWithParameters(unreadable, 5, 1, 2.6);
    const API_Guid ballast2 =
        PlaceWithParameters(named("Reator", P::MakeParameter("kdBallastFactor", Type::Real, 0, "", true)), 6, 1, 2.6);
    std::vector<A::LuminaireNote> notes;
    const auto luminaires = A::CollectLuminaires({0, 1}, guids, log, &notes);

    std::vector<std::pair<std::string, double>> kept;
    for (const S::Luminaire& l : luminaires)
        kept.emplace_back(l.guidText, l.photometry.ballastFactor * l.dimming * l.photometry.candelaMultiplier);
    const double multiplier = P::FindContractParameter(base, "kdCandelaMultiplier")->value;
    EXPECT_EQ(kept, (std::vector<std::pair<std::string, double>>{{A::GuidText(ballast1), multiplier},
                                                                 {A::GuidText(dimmed80), multiplier},
                                                                 {A::GuidText(dark), 0.0},
                                                                 {A::GuidText(off), 0.0},
                                                                 {A::GuidText(ballast2), multiplier}}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  log[0],
                  "Reator: kdBallastFactor 0 lido como 1 (fator de reator nao informado), como na tabela UGR - 2 "
                  "luminaria(s)",
                  "Oitenta: kdDimming 80 lido como 1 (a dimerizacao vai de 0 a 1) - 1 luminaria(s)",
                  "Escura: a fotometria nao emite luz (kdCandelaMultiplier: 0), calculada apagada - 1 luminaria(s)",
                  "1 luminaria(s) com fotometria ilegivel fora do calculo"}));
    EXPECT_EQ(log[0].rfind("luminaria " + A::GuidText(broken) + " ignorada: tabela", 0), 0u) << log[0];

    std::vector<std::pair<std::string, Kind>> said;
    for (const A::LuminaireNote& note : notes)
        said.emplace_back(note.guidText, note.kind);
    EXPECT_EQ(said, (std::vector<std::pair<std::string, Kind>>{{A::GuidText(ballast1), Kind::ReadAs},
                                                               {A::GuidText(dimmed80), Kind::ReadAs},
                                                               {A::GuidText(dark), Kind::Dark},
                                                               {A::GuidText(broken), Kind::Unreadable},
                                                               {A::GuidText(ballast2), Kind::ReadAs}}));
    EXPECT_EQ(A::LeftOutSummary(notes), "cu-3.ies ficou de fora - tabela ausente: kdCandela");
    EXPECT_EQ(A::LeftOutSummary({notes[0], notes[2]}), "");
}

// Each command leaves a luminaire out only for a value it reads itself, and reads the dimming from 0 to 1 as the
// part declares it. The calculation reads all of a luminaire's light and place; the schedule (and the views) list
// every readable luminaire, their dimming in the totals, and name a light the calculation refuses (its flux shown as
// "-") and a maintenance factor outside its range (shown); the glare table reads the photometry's light and the
// dimming of its initial flux; the distribution the light, the maintenance factor, the dimming and the height of its
// model.
TEST_F(LuminairesTest, EachCommandLeavesALuminaireOutOnlyForAValueItReads) {
    enum Reader { Calculation, Schedule, GlareTable, Distribution };
    constexpr A::LuminaireReader readers[] = {A::LuminaireReader::Calculation, A::LuminaireReader::Schedule,
                                              A::LuminaireReader::GlareTable, A::LuminaireReader::Distribution};
    constexpr double out = -1; // left out by that reader
    const auto dimmed = [](double value) { return P::MakeParameter("kdDimming", Type::Real, value, "", false); };
    const auto factor = [](double value) {
        return P::MakeParameter("kdMaintenanceFactor", Type::Real, value, "", false);
    };
    const auto hidden = [](const char* name, double value, Type type = Type::Real) {
        return P::MakeParameter(name, type, value, "", true);
    };
    const std::string negative = " e negativo, o calculo nao aceita luz negativa";
    const std::string factorRange = " fora da faixa do fator de manutencao (acima de 0 e ate 1)";
    const std::string dash = " (fluxo mostrado como \"-\")";
    const struct {
        const char* what;
        std::vector<P::ContractParameter> changes;
        double level;
        double dimming[4]; // as each reader reads it, or `out`
        std::string why;   // where left out: why (empty: only that it is named)
        std::string line;  // where kept by a reader of the dimming: the line that says how it is read
        std::string shown; // the schedule's line of a value it shows as written or as "-"
    } cases[] = {
        {"dimming 1.7", {dimmed(1.7)}, 2.6, {1, 1, 1, 1}, "", "kdDimming 1.7 lido como 1 (a dimerizacao vai de 0 a 1)"},
        {"dimming 100 typed for 100 %",
         {dimmed(100)},
         2.6,
         {1, 1, 1, 1},
         "",
         "kdDimming 100 lido como 1 (a dimerizacao vai de 0 a 1)"},
        {"dimming 1e300",
         {dimmed(1e300)},
         2.6,
         {1, 1, 1, 1},
         "",
         "kdDimming 1e+300 lido como 1 (a dimerizacao vai de 0 a 1)"},
        {"dimming 1.00001",
         {dimmed(1.00001)},
         2.6,
         {1, 1, 1, 1},
         "",
         "kdDimming 1.00001 lido como 1 (a dimerizacao vai de 0 a 1)"},
        {"dimming a rounding above 1", {dimmed(1.0000004)}, 2.6, {1, 1, 1, 1}, "", ""},
        {"dimming 0.5", {dimmed(0.5)}, 2.6, {0.5, 0.5, 0.5, 0.5}, "", ""},
        {"dimming -0.2",
         {dimmed(-0.2)},
         2.6,
         {out, 0, 0, out},
         "kdDimming: -0.2" + negative,
         "kdDimming -0.2 lido como 0 (a dimerizacao vai de 0 a 1)"},
        {"maintenance factor 0",
         {factor(0)},
         2.6,
         {out, 1, 1, out},
         "kdMaintenanceFactor: 0" + factorRange,
         "",
         "kdMaintenanceFactor: 0" + factorRange},
        {"maintenance factor 80",
         {factor(80)},
         2.6,
         {out, 1, 1, out},
         "kdMaintenanceFactor: 80" + factorRange,
         "",
         "kdMaintenanceFactor: 80" + factorRange},
        {"maintenance factor 1e300",
         {factor(1e300)},
         2.6,
         {out, 1, 1, out},
         "",
         "",
         "kdMaintenanceFactor: 1e+300" + factorRange},
        {"negative maintenance factor",
         {factor(-0.8)},
         2.6,
         {out, 1, 1, out},
         "kdMaintenanceFactor: -0.8" + negative,
         "",
         "kdMaintenanceFactor: -0.8" + factorRange},
        {"negative multiplier",
         {hidden("kdCandelaMultiplier", -1)},
         2.6,
         {out, 1, out, out},
         "kdCandelaMultiplier: -1" + negative,
         "",
         "kdCandelaMultiplier: -1" + negative + dash},
        {"negative ballast factor",
         {hidden("kdBallastFactor", -1)},
         2.6,
         {out, 1, out, out},
         "kdBallastFactor: -1" + negative,
         "",
         "kdBallastFactor: -1" + negative + dash},
        {"multiplier beyond the bound",
         {hidden("kdCandelaMultiplier", 1e25)},
         2.6,
         {out, 1, out, out},
         "",
         "",
         "kdCandelaMultiplier: 1e+25 passa de 7.85e+23, o maximo que o calculo comporta" + dash},
        {"multiplier 1e30",
         {hidden("kdCandelaMultiplier", 1e30)},
         2.6,
         {out, 1, out, out},
         "kdCandelaMultiplier: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta",
         "",
         "kdCandelaMultiplier: 1e+30 passa de 7.85e+23, o maximo que o calculo comporta" + dash},
        {"type A",
         {hidden("kdPhotometricType", 3, Type::Integer)},
         2.6,
         {out, 1, 1, 1},
         "kdPhotometricType: 3 (tipo A), que o Radiance nao converte; o calculo aceita os tipos B e C",
         "",
         "kdPhotometricType: 3, fluxo integrado so no tipo C" + dash},
        {"an opening Radiance lays out no shape of",
         {hidden("kdWidth", 0.1), hidden("kdLength", 0), hidden("kdHeight", 0)},
         2.6,
         {out, 1, 1, 1},
         "",
         ""},
        {"placed 20 000 km high",
         {},
         2e7,
         {out, 1, 1, out},
         "posicao a mais de 10000 km da origem do projeto, fora do alcance do calculo",
         "",
         ""},
    };
    std::vector<API_Guid> placed;
    for (const auto& c : cases) {
        std::vector<P::ContractParameter> list = base;
        for (const P::ContractParameter& change : c.changes)
            SetParameter(list, change);
        placed.push_back(PlaceWithParameters(list, 1, 2, c.level));
    }
    for (const Reader reader : {Calculation, Schedule, GlareTable, Distribution}) {
        SCOPED_TRACE("reader " + std::to_string(reader));
        log.clear();
        std::vector<A::LuminaireNote> notes;
        const auto luminaires = A::CollectLuminaires({0, 1}, guids, log, &notes, readers[reader]);
        EXPECT_EQ(luminaires.size(), std::size_t(std::count_if(std::begin(cases), std::end(cases), [&](const auto& c) {
                      return c.dimming[reader] != out;
                  })));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            const std::string guid = A::GuidText(placed[i]);
            const auto kept = std::find_if(luminaires.begin(), luminaires.end(),
                                           [&](const S::Luminaire& l) { return l.guidText == guid; });
            std::vector<const A::LuminaireNote*> said;
            for (const A::LuminaireNote& note : notes)
                if (note.guidText == guid)
                    said.push_back(&note);
            if (cases[i].dimming[reader] == out) {
                EXPECT_EQ(kept, luminaires.end());
                ASSERT_EQ(said.size(), 1u);
                EXPECT_TRUE(A::LeftOut(*said[0]));
                if (!cases[i].why.empty()) {
                    EXPECT_EQ(said[0]->reason, cases[i].why);
                }
                continue;
            }
            ASSERT_NE(kept, luminaires.end());
            EXPECT_EQ(kept->dimming, cases[i].dimming[reader]);
            std::vector<std::string> lines, expected;
            for (const A::LuminaireNote* note : said)
                lines.push_back(note->reason);
            if (!cases[i].line.empty())
                expected.push_back(cases[i].line);
            if (reader == Schedule && !cases[i].shown.empty())
                expected.push_back(cases[i].shown);
            EXPECT_EQ(lines, expected);
        }
    }
}

// A Lamp placed without its parameter list is a light the calculation cannot take: it is named, never silently
// dropped; an Object without one is no luminaire and is passed over.
TEST_F(LuminairesTest, LampWithoutItsParameterListIsNamedAndLeftOut) {
    PlaceWithParameters(base, 1, 1, 2.6, 0, API_LampID);
    auto bare = [](API_ElemTypeID type) {
        Fixture::ElementSpec spec;
        spec.type = type;
        spec.storey = 0;
        spec.fields = Value::MakeObject();
        spec.fields["x"] = 2.0;
        spec.fields["y"] = 2.0;
        return Fixture::AddElement(spec);
    };
    const API_Guid lamp = bare(API_LampID);
    bare(API_ObjectID);
    const auto luminaires = Collect();
    EXPECT_EQ(luminaires.size(), 1u);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "luminaria " + A::GuidText(lamp) +
                          " ignorada: a Lampada nao tem lista de parametros (memo) e nao entra no calculo");
    EXPECT_EQ(log[1], "1 luminaria(s) com fotometria ilegivel fora do calculo");
    EXPECT_EQ(guids.size(), 1u);
}

// A Lamp whose parameter list the host cannot hand over (array sizes a damaged file lies about) is named with the
// host's answer, not said to have no list.
TEST_F(LuminairesTest, LampWhoseParameterListCannotBeReadIsNamedWithTheHostsAnswer) {
    const API_Guid lamp = PlaceWithParameters(base, 1, 1, 2.6, 0, API_LampID);
    Fixture::SwitchOff("HostGetElementMemo");
    const auto luminaires = Collect();
    Fixture::SwitchOff("HostGetElementMemo", false);
    EXPECT_TRUE(luminaires.empty());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "luminaria " + A::GuidText(lamp) +
                           " ignorada: a lista de parametros (memo) da Lampada nao pode ser lida (" +
                           Kandelor::Log::ApiErrorName(APIERR_NOTOFFERED) + ") e ela nao entra no calculo",
                       "1 luminaria(s) com fotometria ilegivel fora do calculo"}));
}

// Luminaires placed from parts of the add-on's library folder.
class LibraryLuminairesTest : public Kandelor::Testing::LibraryTest {};

// A parameter list whose candela table lies about its sizes, or misses values, is refused by the host as damaged:
// each luminaire holding one is named with that reason (never "memory full") and counted, a Lamp and an Object of
// one of the add-on's parts alike; an Object of another part is no luminaire and is passed over.
TEST_F(LibraryLuminairesTest, LuminairesWithADamagedCandelaTableAreNamedWithTheRealReasonAndCounted) {
    Fixture::AddStorey(0, 0.0, "Térreo");
    const std::vector<P::ContractParameter> base = LuminaireParameters("cu-3.ies");
    A::LibraryPartDefinition definition;
    definition.name = GS::UniString("Downlight");
    definition.parameters = base;
    std::int32_t luminairePart = 0, otherPart = 0;
    ASSERT_EQ(A::CreateLibraryPart(definition, luminairePart), NoError);
    definition.name = GS::UniString("Mesa");
    definition.parameters = {P::MakeParameter("width", Type::Length, 1, "", false)};
    ASSERT_EQ(A::CreateLibraryPart(definition, otherPart), NoError);

    auto damage = [](const API_Guid& guid, bool sizesLie) {
        for (Value& p : Host::FindElement(guid)->memo["params"].MutableArray())
            if (p["name"].AsString() == "kdCandela") {
                if (sizesLie)
                    p["dim1"] = p["dim1"].AsInt() + 1;
                else
                    p["values"].MutableArray().pop_back();
            }
    };
    const API_Guid good = PlaceWithParameters(base, 3, 3, 2.6, 0, API_LampID);
    const API_Guid lamp = PlaceWithParameters(base, 1, 1, 2.6, 0, API_LampID);
    const API_Guid object = PlaceWithParameters(base, 2, 1, 2.6);
    const API_Guid other = PlaceWithParameters(base, 2, 2, 2.6);
    Host::FindElement(object)->fields["libInd"] = luminairePart;
    Host::FindElement(other)->fields["libInd"] = otherPart;
    damage(lamp, true);
    damage(object, false);
    damage(other, true);

    std::set<API_Guid> guids;
    std::vector<std::string> log;
    const auto luminaires = A::CollectLuminaires({0}, guids, log);
    ASSERT_EQ(luminaires.size(), 1u);
    EXPECT_EQ(luminaires[0].guidText, A::GuidText(good));
    const std::string why = " esta danificada no projeto (APIERR_BADPARS) e ela nao entra no calculo";
    EXPECT_EQ(log, (std::vector<std::string>{
                       "luminaria " + A::GuidText(lamp) + " ignorada: a lista de parametros (memo) da Lampada" + why,
                       "luminaria " + A::GuidText(object) + " ignorada: a lista de parametros (memo) do Objeto" + why,
                       "2 luminaria(s) com fotometria ilegivel fora do calculo"}));
}

// A part file of the library that cannot be read (cut short on disk): the luminaires of that part are still
// calculated from the parameters they carry, an object whose body the part gives leaves the scene, and each part is
// named with what it costs, never passed over or blamed on a hidden layer.
void ExpectUnreadablePartsNamed(const std::filesystem::path& special, bool listedInTheProject) {
    Fixture::AddStorey(0, 0.0, "Térreo");
    AddZone("Sala", {Rect(0, 0, 4, 3)}, 2.8);
    A::LibraryPartDefinition definition;
    definition.name = GS::UniString("Downlight");
    definition.parameters = LuminaireParameters("cu-3.ies");
    std::int32_t luminairePart = 0, tablePart = 0;
    ASSERT_EQ(A::CreateLibraryPart(definition, luminairePart), NoError);
    definition.name = GS::UniString("Mesa");
    definition.parameters = {};
    definition.script3D = "BLOCK 1, 1, 0.75\r\n";
    ASSERT_EQ(A::CreateLibraryPart(definition, tablePart), NoError);
    const API_Guid lamp = PlaceWithParameters(LuminaireParameters("cu-3.ies"), 1, 1, 2.6, 0, API_LampID);
    Host::FindElement(lamp)->fields["libInd"] = luminairePart;
    Fixture::ElementSpec table;
    table.type = API_ObjectID;
    table.fields["x"] = 2.0;
    table.fields["y"] = 1.0;
    table.fields["libInd"] = tablePart;
    Fixture::AddElement(table);
    const std::filesystem::path lampFile = Fixture::PartFileOf(luminairePart);
    const std::filesystem::path tableFile = Fixture::PartFileOf(tablePart);

    auto collect = [&](std::vector<std::string>& log) {
        std::set<API_Guid> guids;
        const auto luminaires = A::CollectLuminaires({0}, guids, log);
        EXPECT_EQ(luminaires.size(), 1u);
        S::Scene scene;
        std::vector<S::SurfaceReflectance> rows;
        A::CollectSceneGeometry(A::ReadAllZones(), guids, 0.75, scene, rows, log);
    };
    std::vector<std::string> whole;
    collect(whole);
    EXPECT_EQ(whole.front().rfind("geometria: 1 elemento(s), 6 face(s)", 0), 0u) << whole.front();

    // Both files cut short, as a copy that stopped half-way leaves them; the project then opens again.
    for (const std::filesystem::path& file : {lampFile, tableFile})
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
    // A project that does not list its parts finds them by scanning the folder: the cut file must still hold its
    // place there, or the table would take the downlight's index and its part.
    if (!listedInTheProject)
        Host::TheProject().areas["library"]["parts"] = Value::MakeArray();
    Fixture::ResetLibrary();
    Fixture::SetSpecialFolder6(special);
    std::vector<std::string> log;
    collect(log);
    const std::string unreadable = " nao pode ser lida (arquivo danificado ou incompleto): ";
    EXPECT_EQ(log,
              (std::vector<std::string>{"peca de biblioteca \"" + lampFile.filename().string() + "\"" + unreadable +
                                            "1 luminaria(s) calculada(s) so com os parametros guardados nelas",
                                        "geometria: 0 elemento(s), 0 face(s) (0 com aberturas), 0 superficie(s)",
                                        "peca de biblioteca \"" + tableFile.filename().string() + "\"" + unreadable +
                                            "1 elemento(s) sem corpo 3D fora da cena"}));
}

TEST_F(LibraryLuminairesTest, UnreadablePartFilesListedInTheProjectAreNamedInTheCalculation) {
    ExpectUnreadablePartsNamed(special, true);
}

TEST_F(LibraryLuminairesTest, UnreadablePartFilesFoundInTheFolderAreNamedInTheCalculation) {
    ExpectUnreadablePartsNamed(special, false);
}

// A luminaire placed thousands of kilometres out (a damaged or hostile file) would vanish in the scene's rounding and
// fail the whole calculation with a Radiance message; it is named and left out instead. Survey coordinates stay in.
TEST_F(LuminairesTest, LuminaireFarBeyondAnyBuildingIsNamedAndLeftOut) {
    const API_Guid survey = PlaceWithParameters(base, 350000.0, 7400000.0, 2.6);
    const API_Guid far = PlaceWithParameters(base, 1e300, 1.0, 2.6);
    const API_Guid high = PlaceWithParameters(base, 1.0, 1.0, 2e7);
    const auto luminaires = Collect();
    ASSERT_EQ(luminaires.size(), 1u);
    EXPECT_EQ(luminaires[0].guidText, A::GuidText(survey));
    const std::string why = " ignorada: posicao a mais de 10000 km da origem do projeto, fora do alcance do calculo";
    EXPECT_EQ(log,
              (std::vector<std::string>{"luminaria " + A::GuidText(far) + why, "luminaria " + A::GuidText(high) + why,
                                        "2 luminaria(s) com valor fora da faixa ou luz negativa fora do calculo"}));
    EXPECT_EQ(guids.size(), 3u);
}

// The bound holds on both sides of each axis, height included: a luminaire just past it west, south or below is
// left out as one east, north or above is; one just inside on any side is calculated.
TEST_F(LuminairesTest, LuminairesBeyondTheBoundOnEitherSideOfEachAxisAreLeftOut) {
    constexpr double past = 1.0000001e7, inside = 9.99e6;
    struct Case {
        const char* name;
        double x, y, level;
    };
    const std::string why = " ignorada: posicao a mais de 10000 km da origem do projeto, fora do alcance do calculo";
    for (const double far : {past, inside}) {
        const Case cases[] = {{"east", far, 1, 2.6},   {"west", -far, 1, 2.6}, {"north", 1, far, 2.6},
                              {"south", 1, -far, 2.6}, {"above", 1, 1, far},   {"below", 1, 1, -far}};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (far == past ? " past the bound" : " inside the bound"));
            SetUp();
            guids.clear(), log.clear();
            const API_Guid placed = PlaceWithParameters(base, c.x, c.y, c.level);
            const auto luminaires = Collect();
            if (far == inside) {
                ASSERT_EQ(luminaires.size(), 1u);
                EXPECT_EQ(luminaires[0].guidText, A::GuidText(placed));
                continue;
            }
            EXPECT_TRUE(luminaires.empty());
            EXPECT_EQ(log, (std::vector<std::string>{"luminaria " + A::GuidText(placed) + why,
                                                     "1 luminaria(s) com valor fora da faixa ou luz negativa fora "
                                                     "do calculo"}));
        }
    }
}

TEST_F(LuminairesTest, LinearLuminaireBecomesPiecesAndNewerVersionsAreRefused) {
    P::LinearParameters strip;
    strip.path = {{0, 0}, {2.4, 0}};
    std::vector<P::ContractParameter> linear = base;
    SetParameter(linear, P::MakeParameter("kdLength", Type::Real, 0.8, "", true));
    SetParameter(linear, P::MakeParameter("kdWidth", Type::Real, 0.02, "", true));
    SetParameter(linear, P::MakeParameter("kdUnitsType", Type::Integer, 2, "", true));
    for (const auto& p : P::LinearParameterTable(strip))
        linear.push_back(p);
    PlaceWithParameters(linear, 0, 0, 2.6);
    std::vector<P::ContractParameter> newer = linear;
    SetParameter(newer, P::MakeParameter("kdLinearVersion", Type::Integer, 2, "", true));
    const API_Guid refused = PlaceWithParameters(newer, 0, 0, 2.6);
    const auto luminaires = Collect();
    ASSERT_EQ(luminaires.size(), 3u);
    EXPECT_EQ(luminaires[2].name.substr(luminaires[2].name.size() - 3), "_p3");
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0],
              "luminaria linear " + A::GuidText(refused) + " ignorada: luminaria linear de versao mais nova (2)");
    EXPECT_EQ(log[1], "1 fita(s) / linear(es), 240 cm em 3 trecho(s) do comprimento medido no IES");
    EXPECT_EQ(log[2], "1 luminaria(s) com fotometria ilegivel fora do calculo");
}

// The limit of pieces is the calculation's, which makes a light source of each: a 3 m strip of 0.2 mm pieces is left
// out of it, named, while the schedule lists it by its metres, in pieces laid along its path and no more of them than
// the calculation could take. A path whose length is not finite has no metres to list.
TEST_F(LuminairesTest, AStripBeyondTheLimitOfPiecesIsLeftOutOnlyOfTheCalculation) {
    P::LinearParameters strip;
    strip.path = {{0, 0}, {2.0, 0}, {2.0, 1.0}};
    std::vector<P::ContractParameter> linear = base;
    SetParameter(linear, P::MakeParameter("kdLength", Type::Real, 0.0002, "", true));
    SetParameter(linear, P::MakeParameter("kdWidth", Type::Real, 0.0001, "", true));
    SetParameter(linear, P::MakeParameter("kdUnitsType", Type::Integer, 2, "", true));
    for (const auto& p : P::LinearParameterTable(strip))
        linear.push_back(p);
    const API_Guid placed = PlaceWithParameters(linear, 10, 20, 2.6);
    const std::size_t measured = P::CountPolylinePieces(strip.path, 0.0002, 0.01);
    ASSERT_GT(measured, P::kMaximumLinearPieces);
    const std::string many = std::to_string(measured) + " trechos do comprimento medido no IES, acima do limite de " +
                             std::to_string(P::kMaximumLinearPieces);

    std::vector<A::LuminaireNote> notes;
    EXPECT_TRUE(A::CollectLuminaires({0}, guids, log, &notes, A::LuminaireReader::Calculation).empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].kind, A::LuminaireNote::Kind::Refused);
    EXPECT_EQ(notes[0].line, "luminaria linear " + A::GuidText(placed) + " ignorada: " + many);

    for (const A::LuminaireReader reader : {A::LuminaireReader::Schedule, A::LuminaireReader::GlareTable}) {
        log.clear();
        notes.clear();
        const auto pieces = A::CollectLuminaires({0}, guids, log, &notes, reader);
        EXPECT_TRUE(notes.empty());
        ASSERT_FALSE(pieces.empty());
        EXPECT_LE(pieces.size(), P::kMaximumLinearPieces);
        double metres = 0.0;
        for (const S::Luminaire& piece : pieces) {
            metres += piece.pieceLength;
            const S::Point3D centre = S::PhotometricCentre(piece);
            const double x = centre.x - 10, y = centre.y - 20;
            const bool along = (std::abs(y) < 1e-9 && x > 0 && x < 2) || (std::abs(x - 2) < 1e-9 && y > 0 && y < 1);
            ASSERT_TRUE(along) << x << ", " << y;
        }
        EXPECT_NEAR(metres, 3.0, 1e-9);
        EXPECT_EQ(log, std::vector<std::string>{"1 fita(s) / linear(es), 300 cm em " + std::to_string(measured) +
                                                " trecho(s) do comprimento medido no IES"});
    }

    strip.path = {{0, 0}, {1e308, 0}, {-1e308, 0}};
    for (const auto& p : P::LinearParameterTable(strip))
        SetParameter(linear, p);
    Fixture::NewProject();
    Fixture::AddStorey(0, 0.0, "Térreo");
    const API_Guid endless = PlaceWithParameters(linear, 10, 20, 2.6);
    notes.clear();
    EXPECT_TRUE(A::CollectLuminaires({0}, guids, log, &notes, A::LuminaireReader::Schedule).empty());
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].line, "luminaria linear " + A::GuidText(endless) +
                                 " ignorada: incontaveis trechos do comprimento medido no IES, acima do limite de " +
                                 std::to_string(P::kMaximumLinearPieces));
}

TEST_F(LuminairesTest, CircuitListKeepsSwitchedOffLuminairesAndMapsLinearEnds) {
    P::LinearParameters strip;
    strip.path = {{0, 0}, {1, 0}, {1, 2}};
    std::vector<P::ContractParameter> linear = With({P::MakeParameter("kdLightOn", Type::Boolean, 0, "", false)});
    for (const auto& p : P::LinearParameterTable(strip))
        linear.push_back(p);
    PlaceWithParameters(linear, 10, 5, 2.6, 0, API_ObjectID, std::numbers::pi / 2);
    const auto circuits = A::CollectCircuitLuminaires({0});
    ASSERT_EQ(circuits.size(), 1u);
    EXPECT_TRUE(circuits[0].linear);
    EXPECT_TRUE(circuits[0].hasCircuit);
    ASSERT_EQ(circuits[0].points.size(), 2u);
    EXPECT_NEAR(circuits[0].points[1].x, 10 - 2, 1e-12);
    EXPECT_NEAR(circuits[0].points[1].y, 5 + 1, 1e-12);
}

} // namespace
