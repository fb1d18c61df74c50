#include "Analysis/ActivitySuggestion.hpp"

namespace Kandelor::Simulation {

std::string FoldAccents(const std::string& text) {
    // Indexed by the second byte of U+00C0..U+00FF minus 0x80.
    static constexpr char kFolding[] = "aaaaaaaceeeeiiiidnooooo*ouuuuytsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte == 0xC3 && k + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[k + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                folded.push_back(kFolding[next - 0x80]);
                ++k;
                continue;
            }
        }
        if (byte < 128) {
            folded.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte));
        } else {
            folded.push_back(static_cast<char>(byte));
        }
    }
    return folded;
}

const std::vector<ActivityNameKeyword>& ActivityNameKeywords() {
    static const std::vector<ActivityNameKeyword> keywords{
        {"desenho", "s22.3"},     {"reuni", "s22.5"},
        {"conferen", "s22.5"},    {"recep", "s22.6"},
        {"escrit", "s22.2"},      {"trabalho", "s22.2"},
        {"estudo", "s22.2"},      {"circula", "s1.3"},
        {"corredor", "s1.3"},     {"hall", "s1.1"},
        {"escada", "s1.4"},       {"banh", "s1.9"},
        {"sanit", "s1.9"},        {"wc", "s1.9"},
        {"lavabo", "s1.9"},       {"vesti", "s1.9"},
        {"copa", "s1.6"},         {"refeit", "s1.6"},
        {"cantina", "s1.6"},      {"cozinha", "s24.2"},
        {"descanso", "s1.7"},     {"depos", "s1.14"},
        {"almox", "s1.14"},       {"arquivo", "s22.7"},
        {"aula", "s28.4"},        {"labora", "s28.12"},
        {"biblio", "s26.2"},      {"audit", "s28.6"},
        {"informat", "s28.15"},   {"loja", "s23.1"},
        {"venda", "s23.1"},       {"caixa", "s23.3"},
        {"espera", "s29.1"},      {"ginas", "s28.20"},
        {"academia", "s1.8"},     {"recreio", "s28.1"},
        {"brinquedo", "s28.1"},   {"bercario", "s28.2"},
        {"professor", "s28.19"},  {"igreja", "s31.1"},
        {"templo", "s31.1"},      {"capela", "s31.1"},
        {"restaurante", "s24.3"}, {"jantar", "s24.3"},
        {"garagem", "s27.4"},     {"estacionamento", "s27.4"},
        {"cabeleir", "s10.1"},    {"salao", "s10.1"},
        {"teatro", "s25.1"},      {"museu", "s25.4"},
        {"lavander", "s12.2"},    {"consult", "s29.13"},
    };
    return keywords;
}

std::string SuggestActivityForZoneName(const std::string& zoneName) {
    const std::string folded = FoldAccents(zoneName);
    for (const ActivityNameKeyword& keyword : ActivityNameKeywords()) {
        if (folded.find(keyword.fragment) != std::string::npos) {
            return keyword.sectionId;
        }
    }
    return {};
}

} // namespace Kandelor::Simulation
