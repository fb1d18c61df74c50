/*
 * Builds the text of the methodology worksheet and writes it into the project. MethodologySections
 * assembles seven numbered notes and then one section per calculated Zone. The notes are filled
 * from the stored engine settings, the calculation settings and the chosen standard's name.
 * UpdateMethodologySheet finds the worksheet by both its reference id and its name, or creates it
 * from the floor plan, and makes it current. It then clears the result layers and draws the
 * sections as one text block in a single undoable step, logs where the text landed and returns to
 * the floor plan. The plan calculation calls it after drawing its results, passing the same Zone
 * drawings.
 */
#include "Commands/MethodologySheet.hpp"

#include "AddOn/Log.hpp"
#include "AddOn/TextFormat.hpp"
#include "AddOn/UndoableStep.hpp"
#include "Commands/EngineSettingsStore.hpp"
#include "Drawing/ResultAttributes.hpp"
#include "Drawing/ResultRemoval.hpp"
#include "Simulation/ReflectedLight.hpp"

#include "api/DrawingFields.hpp"
#include "api/Elements.hpp"
#include "api/Undo.hpp"
#include "api/Windows.hpp"

namespace Kandelor::Commands {

namespace {

// FindSheet recognises the sheet only when both the name and the reference id match, so changing
// either one leaves any existing sheet behind and makes the next update create a new worksheet.
constexpr const char* SheetName = "Metodologia Solvane";
constexpr const char* SheetReference = "MET";

// The literals and titles here are UTF-8 with accented Portuguese, so each one goes through this
// conversion with the UTF-8 code page named explicitly.
GS::UniString U(const std::string& utf8) {
    return GS::UniString(utf8, GS::CC_UTF8);
}

// One note: the tag carries the bracketed number, and each string becomes one paragraph in the
// order given; an empty list gives a section with a title only, as the Zone heading uses.
Archicad::TextBlockSection Section(const char* tag, const std::string& title, const std::vector<std::string>& texts) {
    Archicad::TextBlockSection section;
    section.tag = U(tag);
    section.title = U(title);
    for (const std::string& text : texts)
        section.paragraphs.push_back(U(text));
    return section;
}

// The sheet the add-on made: reference id "MET" and its own name, so that a worksheet of the user's that happens
// to carry the same reference id is never cleared.
bool FindSheet(API_DatabaseInfo& sheet) {
    std::vector<API_DatabaseInfo> databases;
    // A failure to list the worksheets counts as no sheet found, so the caller goes on to create
    // one.
    if (HostGetWorksheetDatabases(&databases) != NoError)
        return false;
    for (const API_DatabaseInfo& database : databases) {
        API_DatabaseDetails details;
        // A worksheet whose details cannot be read is skipped, and the search goes on.
        if (HostGetDatabaseInfo(&database, &details) != NoError)
            continue;
        // Both fields are compared as UTF-8 text; if several worksheets match both, the first one
        // listed wins.
        if (Utf8FromUniString(details.ref) == SheetReference && Utf8FromUniString(details.name) == SheetName) {
            sheet = database;
            return true;
        }
    }
    return false;
}

// The error of the window change is ignored, because this runs at the end whatever happened,
// leaving the user on the floor plan after both success and failure.
void ActivateFloorPlanWindow() {
    API_WindowInfo floorPlan;
    floorPlan.typeID = APIWind_FloorPlanID;
    HostChangeWindow(&floorPlan);
}

} // namespace

// Sections come in a fixed order: notes [1] to [7], always present, then a heading and one section
// per Zone drawing when any are given. Only note [1] (engine), note [2] (work plane height, wall
// offset, statistics border), the title of [3] and the first paragraph of [5] (standard name)
// change between runs; the other paragraphs are fixed text.
std::vector<Archicad::TextBlockSection> MethodologySections(const CalculationSettings& settings,
                                                            Simulation::ReferenceStandard standard,
                                                            const std::vector<Archicad::ZoneDrawing>& drawings) {
    // Engine settings are read from the store at the moment of the call; the plan calculation
    // reads its engine profile from the same store.
    const Simulation::EngineSettings engine = LoadEngineSettings();
    const std::string standardName = Simulation::ReferenceStandardName(standard);
    std::vector<Archicad::TextBlockSection> sections;
    sections.push_back(Section(
        "[1]", "Cálculo da iluminância",
        {"Motor: Radiance (rtrace), perfil " + std::string(Simulation::ProfileName(Simulation::DetectProfile(engine))) +
             " - " + Simulation::EngineSummary(engine) + Simulation::TracedBouncesText(engine) +
             ". Luz direta e refletida entre as superfícies do modelo 3D do Archicad (paredes, lajes, mobiliário, "
             "vidros), com janelas e portas abertas como no modelo.",
         "Luminárias: a fotometria IES gravada em cada luminária Solvane, na posição, rotação e inclinação colocadas. "
         "Fitas e lineares: trechos do comprimento medido no IES ao longo do percurso.",
         "Valores mantidos: fluxo x fator de manutenção (FM) x dimerização de cada luminária.",
         "Refletâncias: estimadas pela cor de cada Superfície e revisadas na tabela de refletâncias antes do cálculo; "
         "vidros pela transmitância luminosa (TL) e refletâncias (RL) informadas."}));
    // Lengths are held in metres; the wall offset is multiplied by 100 and printed in centimetres
    // with no decimals, so 0.1 m prints as 10.
    sections.push_back(
        Section("[2]", "Malha de cálculo e área de tarefa",
                {"Plano de trabalho a " + FormatFixedComma(settings.workPlaneHeight, 2) +
                     " m do piso de cada Zona; pontos com espaçamento automático (cerca de 10 cm, até ~4000 pontos por "
                     "Zona), a " +
                     FormatFixedComma(settings.wallOffset * 100.0, 0) + " cm das paredes.",
                 "Em (média), Emin, Emax e U0 = Emin / Em consideram só a área de tarefa: a faixa de " +
                     FormatFixedComma(settings.statisticsBorder, 2) +
                     " m junto às paredes (fora da linha tracejada) é desenhada mas fica fora das estatísticas."}));
    // Only the title depends on the standard; the clause numbers and limits in these paragraphs
    // are fixed text.
    sections.push_back(Section(
        "[3]", "Verificação pela norma - " + standardName,
        {"Área de tarefa: Em mantida maior ou igual à Em da atividade escolhida para a Zona (tabela da seção 5); U0 "
         "maior ou igual a 0,70 (4.3.4).",
         "Entorno imediato (3.3, 4.3.3, Anexo A): não avaliado. Sem os postos de trabalho definidos, a área de tarefa "
         "é "
         "a sala inteira menos a faixa marginal de 0,5 m (A.3.2), e A.2.4 diz que a faixa marginal não deve ser "
         "avaliada separadamente: os requisitos do entorno ficam atendidos automaticamente.",
         "UGR menor ou igual ao UGRL da atividade (nota [4]).",
         "Ra (4.6.2, 6.3): o menor Ra informado entre as luminárias da Zona, maior ou igual ao Ra da atividade. O IES "
         "não traz Ra: ele é digitado ao criar o bloco (ou nas configurações do objeto). Sem nenhum valor: SEM DADO, "
         "fora do resultado; com parte das luminárias sem valor, o número sai com asterisco.",
         "Luminância (telas), 4.10: a maior luminância das luminárias da Zona vistas de lado, até 1000 cd/m² (telas "
         "classes I e II) ou 200 cd/m² (classe III), só onde há telas. O que significa e como é calculada: nota [7].",
         "Resultado: atende só se todos os itens exigidos com dado atendem.",
         "Recomendações, fora do resultado: refletâncias (4.2) teto 0,6 a 0,9, paredes 0,3 a 0,8, piso 0,1 a 0,5 "
         "(médias por área das superfícies da cena; planos de trabalho não são separados do mobiliário) e fator de "
         "manutenção de 0,70 ou mais (4.8).",
         "Os valores são comparados como impressos (lux sem casas decimais, U0 e refletâncias com duas).",
         "Não verificados: ângulo de corte (4.4.1), aparência de cor (4.6.1), cintilação (4.11) e a luz natural."}));
    sections.push_back(Section(
        "[4]", "Ofuscamento - UGR pelo método tabular (CIE 117, Anexo C da norma)",
        {"O UGRL da norma vale para o método tabular: o UGR é uma propriedade do modelo de luminária numa condição "
         "padronizada, não do leiaute desenhado.",
         "Cada Zona é lida na sala-padrão da Tabela C.2 mais próxima: seus lados em múltiplos de H (X transversal à "
         "visada, Y ao longo dela) arredondados à sala da tabela, e o conjunto de refletâncias padrão (teto/paredes "
         "70/50, 70/30, 50/50, 50/30, 30/30; piso 20) mais próximo das refletâncias da sala.",
         "H = altura do centro fotométrico acima do olho sentado (1,20 m do piso). Na sala-padrão: grade de luminárias "
         "a cada 0,25 H, observadores no meio das paredes, as duas visadas (ao longo e transversal ao eixo da "
         "lâmpada); vale o pior.",
         "Fluxo inicial (sem FM); luminância de fundo da sala vazia por radiosidade; só luminárias no campo visual "
         "(índice de posição de Guth).",
         "Fonte pequena (abertura luminosa menor que 0,005 m²): o valor pela CIE 147 é só informativo; a verificação "
         "segue a CIE 117, como as tabelas dos fabricantes. Fitas e lineares contínuas não entram no método tabular.",
         "Posições reais (marcadores na planta e Observadores UGR colocados): leiaute e sala reais, luminância de "
         "fundo "
         "do Radiance - informativo, para o projeto; não vale para a verificação."}));
    sections.push_back(Section(
        "[5]", "Superfícies: paredes, teto e piso",
        {"Referência EN 12464-1 (a " + standardName +
             " não fixa iluminância nas superfícies): paredes Em de 50 lx (75 lx em escritórios, ensino e saúde), teto "
             "30 lx (50 lx), U0 de 0,10.",
         "Pontos a 1 cm de cada superfície; janelas e portas recortadas das paredes a partir do modelo. As faces dos "
         "vãos (ombreiras, peitoril, verga) e o piso aparecem só no 3D, sem verificação."}));
    sections.push_back(Section(
        "[6]", "Representação",
        {"Curvas isolux e faixas de cor nos níveis escolhidos no cálculo. No 3D as cores são reamostradas numa malha "
         "de "
         "5 cm só para o desenho; a verificação usa os pontos calculados.",
         "Camadas: Solvane - Isolux, Cor falsa, Valores, Legenda (resumos), Cor falsa 3D (paredes, teto e piso) e Cor "
         "falsa 3D plano de trabalho; Vista \"Luminotécnico 3D\" no Mapa de Vistas."}));
    sections.push_back(Section(
        "[7]", "Luminância das luminárias para telas (4.10 e 6.6 da norma)",
        {"O que é: luminância é o brilho de uma superfície como o olho o vê, em cd/m² - diferente da iluminância "
         "(lux), "
         "que é a luz que chega a uma superfície. Uma luminária muito brilhante vista de lado se reflete na tela do "
         "computador e atrapalha a leitura; a norma limita esse brilho onde há telas.",
         "Direções avaliadas: as que podem se refletir numa tela vertical ou inclinada até 15 graus - elevações de 65 "
         "graus ou mais a partir da vertical descendente, medidas como manda 6.6: planos C a cada 15 graus (24 "
         "direções "
         "ao redor) nas elevações de 65, 75 e 85 graus, 72 direções por luminária. As direções são as do ambiente: uma "
         "luminária inclinada ou virada para cima é lida como está colocada.",
         "Cálculo: em cada direção, luminância = intensidade luminosa (cd, da tabela do IES) / área luminosa aparente "
         "(m²) - a abertura que o IES declara (largura x comprimento, ou diâmetro, mais a altura das laterais) vista "
         "daquele ângulo. Com emissão máxima, como pede 6.6: sem dimerização e sem fator de manutenção. Vale a maior "
         "das 72 direções, e na Zona a maior entre as luminárias sobre ela.",
         "Exemplo: 1 cd a 65 graus saindo de uma lente redonda de 8 mm (área aparente de cerca de 0,3 cm²) dá cerca de "
         "34 000 cd/m² - pouca luz, mas de uma área minúscula. Por isso spots de LED pequenos e aparentes raramente "
         "ficam abaixo do limite, e o resultado depende da abertura que o fabricante declara: se a parte que brilha na "
         "peça real for maior que a declarada, a luminância real é menor.",
         "Limite (4.10): 1000 cd/m² para telas classes I e II (boa e média qualidade) e 200 cd/m² para a classe III. "
         "Só entra onde há telas: escolhido por Zona na janela de atividades (\"Telas\"), automático pela atividade "
         "(processamento de dados, computadores, CAD...). Sem abertura declarada no IES não há como calcular a "
         "luminância: a luminária fica fora e o item pode sair SEM DADO."}));
    // Without drawings the sheet holds only the seven notes; the heading section has no tag and no
    // paragraphs.
    if (!drawings.empty()) {
        sections.push_back(Section("", "Observações por Zona (último cálculo)", {}));
        for (const Archicad::ZoneDrawing& drawing : drawings) {
            // A drawing without a Zone pointer has no name for its title and is left out, but the
            // heading above is still added.
            if (drawing.zone == nullptr)
                continue;
            Archicad::TextBlockSection section;
            std::string title = Utf8FromUniString(drawing.zone->name);
            // The activity is looked up only when one was chosen; when no row is found, the title
            // stays the bare Zone name, and otherwise the row's task text follows an em dash.
            const Simulation::StandardActivity* row =
                drawing.task.activity.empty() ? nullptr : Simulation::FindStandardActivity(drawing.task.activity);
            if (row != nullptr)
                title += "  \u2014  " + std::string(row->task);
            section.title = U(title);
            // The paragraphs are the Zone's summary lines, taken from the same drawing the 2D
            // results come from; the tag of these sections stays empty.
            section.paragraphs = Archicad::ZoneSummaryLines(drawing);
            sections.push_back(std::move(section));
        }
    }
    return sections;
}

// The sections are built before any window changes. A missing sheet is created from the floor
// plan, and the undoable step runs only once the worksheet is the current window; the floor plan
// is made current again on every path.
void UpdateMethodologySheet(const CalculationSettings& settings, Simulation::ReferenceStandard standard,
                            const std::vector<Archicad::ZoneDrawing>& drawings) {
    const std::vector<Archicad::TextBlockSection> sections = MethodologySections(settings, standard, drawings);
    API_DatabaseInfo sheet;
    const bool found = FindSheet(sheet);
    GSErrCode err = NoError;
    // When either the window change or the creation fails, err carries that code past every later
    // step to the final error report.
    if (!found) {
        API_WindowInfo floorPlan;
        floorPlan.typeID = APIWind_FloorPlanID;
        err = HostChangeWindow(&floorPlan);
        sheet.typeID = APIWind_WorksheetID;
        if (err == NoError)
            err = HostNewDatabase(&sheet, U(SheetName), U(SheetReference));
    }
    // For a sheet that was found, err is still NoError here, so this is the first host call on
    // that path.
    if (err == NoError)
        err = HostChangeWindow(&sheet);
    if (err == NoError) {
        // Sets 1:50, the same scale that CreateNumberedWorksheet gives new worksheets.
        HostSetDrawingScale(50);
        Archicad::ResultLayers layers;
        // removed and removedPerType count what the clearing took away; text receives the guid of
        // the new block and stays zero if the drawing does not set it.
        std::uint32_t removed = 0;
        Archicad::RemovedCounts removedPerType;
        API_Guid text{};
        // All four operations share one undo entry, and the first failing one ends the lambda with
        // its code.
        err = Archicad::CallUndoableStep("Solvane: metodologia", [&]() -> GSErrCode {
            if (GSErrCode e = Archicad::EnsureResultLayers(layers); e != NoError)
                return e;
            // Here the result layers are hidden before clearing and drawing, whereas the plan
            // calculation shows them first and hides them at the end.
            if (GSErrCode e = Archicad::SetResultLayerVisibility(layers, false); e != NoError)
                return e;
            // An empty storey set is passed here, where the plan calculation passes the storeys it
            // calculated.
            if (GSErrCode e = Archicad::ClearResultLayers(layers, {}, removed, &removedPerType); e != NoError)
                return e;
            return Archicad::DrawTextBlock(U(SheetName),
                                           U("Premissas do cálculo [1] a [7] e observações de cada Zona. Atualizada a "
                                             "cada \"Calcular iluminação\" com os parâmetros e resultados do último "
                                             "cálculo."),
                                           sections, layers, 180.0, text);
        });
        if (err == NoError) {
            // The per-type removal line is reported only when it has content.
            if (const std::string line = Archicad::RemovedElementsLine(removedPerType); !line.empty())
                Log::Report(line);
            API_Element element{};
            element.header.guid = text;
            // A zero guid counts as a failure without asking the host; otherwise the block is read
            // back so that its placed position can be logged.
            GSErrCode read = text == API_Guid{} ? APIERR_GENERAL : HostGetElement(&element);
            if (text != API_Guid{} && read == NoError) {
                const API_TextType placed = ElementFields::GetText(element);
                // Coordinates are printed with six decimals, as in (12.500000; -3.250000).
                const std::string position =
                    std::string("(") + FormatFixed(placed.x, 6) + "; " + FormatFixed(placed.y, 6) + ")";
                Log::Report("  folha de metodologia: " + std::to_string(sections.size()) + " nota(s), texto em " +
                            position + ", " + std::to_string(removed) + " elemento(s) anterior(es) removido(s)");
                // A failed zoom is only logged and does not change err, so the final line still
                // reports success.
                Log::CheckApiError("Folha de metodologia: enquadrar o texto", HostZoomToElements({text}));
            } else {
                // The code logged is the host's read error when there was one, and a general error
                // when the guid was zero.
                Log::CheckApiError("Folha de metodologia: o texto nao foi encontrado depois de criado",
                                   read == NoError ? APIERR_GENERAL : read);
            }
        }
    }
    // Runs on every path, including failures that happened before the worksheet was reached.
    ActivateFloorPlanWindow();
    // found chooses between the "atualizada" ending for an existing sheet and the "criada" ending
    // for a new one.
    if (err == NoError)
        Log::Report(std::string("metodologia (notas [1] a [7] dos resumos) na Folha de Trabalho ") + SheetReference +
                    " \"" + SheetName + "\"" + (found ? " - atualizada" : " - criada"));
    else
        Log::CheckApiError("Atualizar a Folha de Trabalho de metodologia", err);
}

} // namespace Kandelor::Commands
