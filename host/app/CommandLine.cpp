#include "app/CommandLine.hpp"

#include <algorithm>

namespace App {

const char* const HelpText =
    "Uso:\n"
    "  solvane run PROJETO --command ID [--select GUID,...] [--answers ARQUIVO] [--dark] [--save-as ARQUIVO]\n"
    "                      [--previews PASTA]\n"
    "  solvane run PROJETO --menu RECURSO:ITEM [--select GUID,...] [--answers ARQUIVO] [--dark] [--save-as ARQUIVO]\n"
    "  solvane demo [PASTA]\n"
    "  solvane commands\n"
    "  solvane dialogs [ID]\n"
    "  solvane part ARQUIVO.gsm [sections|2d|3d|parameter-script|description|parameters]\n"
    "  solvane view PROJETO [--storey N | --database NOME | --worksheet REF | --3d | --view NOME]\n"
    "               [--combination NOME] --out ARQUIVO.png|svg|pdf\n"
    "  solvane --help\n"
    "  solvane --version\n"
    "\n"
    "run      abre o projeto (JSON), carrega o complemento Solvane, executa um comando pelo id (32500 a 32523)\n"
    "         ou pelo item de menu (--menu 32533:1; os menus do modo escuro, 33530 a 33536, também valem),\n"
    "         e grava o projeto no mesmo arquivo, ou em --save-as (com a biblioteca inserida).\n"
    "         --select   seleciona os elementos pelos GUIDs, nesta ordem\n"
    "         --answers  respostas do usuário para diálogos, paletas, alertas, arquivos e cliques na planta com a\n"
    "                    ferramenta armada (JSON; veja host/README.md e solvane dialogs)\n"
    "         --dark     interface no modo escuro\n"
    "         --previews grava em PASTA, ao fechar cada diálogo, o desenho de cada item de usuário (PNG)\n"
    "demo     executa o trabalho principal no projeto de exemplo e grava o resultado em PASTA\n"
    "         (padrão: demo-output).\n"
    "commands lista os comandos do complemento: id, menu (RECURSO:ITEM) e nome.\n"
    "dialogs  lista os diálogos e paletas; com ID, os itens do diálogo: número, tipo, texto, faixa e padrão,\n"
    "         as linhas de cada pop-up, os itens que só aparecem com outro marcado e o diálogo que cada botão abre.\n"
    "part     mostra uma peça de biblioteca gravada pelo complemento (seções, scripts, parâmetros).\n"
    "view     desenha o que a tela do hospedeiro mostraria num arquivo PNG, SVG ou PDF (pela extensão de --out):\n"
    "         --storey N          um pavimento da planta (padrão: o pavimento atual)\n"
    "         --database NOME     um corte, elevação, elevação interior ou folha de trabalho pelo nome\n"
    "         --worksheet REF     uma folha de trabalho pela referência (por exemplo MET)\n"
    "         --3d                o modelo 3D em axonometria\n"
    "         --view NOME         uma vista do mapa de vistas, com suas camadas e sua escala\n"
    "         --combination NOME  as camadas de uma combinação de camadas em vez das camadas do projeto\n"
    "\n"
    "As linhas do relatório vão para a saída padrão; os alertas, para a saída de erro. Cada diálogo mostra\n"
    "seu título e seus textos na saída padrão ao abrir.\n"
    "\n"
    "Saída:\n"
    "  0        sucesso\n"
    "  1        o comando recusou ou falhou (o alerta vai para a saída de erro), ou o projeto ou uma entrada\n"
    "           não pôde ser lido ou gravado; se o comando nada alterou no modelo, o projeto não é gravado\n"
    "  2        erro de uso, ou uma resposta de --answers que não pôde ser feita (o comando para e o projeto\n"
    "           não é gravado)\n"
    "  3        o usuário cancelou um diálogo e nada foi alterado no modelo (o projeto não é gravado)\n"
    "  128 + N  o sinal N interrompeu o cálculo (130 Ctrl-C, 143 SIGTERM); o projeto não é gravado\n";

bool OptionValue(const std::vector<std::string>& args, std::size_t& i, std::string& out, std::string& error) {
    if (i + 1 >= args.size()) {
        error = args[i] + " precisa de um valor";
        return false;
    }
    out = args[++i];
    return true;
}

bool ParseCommandLine(const std::vector<std::string>& args, Options& o, std::string& error) {
    o = Options{};
    if (args.empty()) {
        error = "falta o que fazer (run, demo, commands, dialogs, view, part, --help ou --version)";
        return false;
    }
    const std::string& verb = args[0];
    if (verb == "--help" || verb == "-h" || verb == "help") {
        o.mode = Mode::Help;
        return args.size() == 1 || (error = "--help não leva argumentos", false);
    }
    if (verb == "--version") {
        o.mode = Mode::Version;
        return args.size() == 1 || (error = "--version não leva argumentos", false);
    }
    if (verb == "commands") {
        o.mode = Mode::Commands;
        return args.size() == 1 || (error = "commands não leva argumentos", false);
    }
    if (verb == "dialogs") {
        o.mode = Mode::Dialogs;
        if (args.size() > 2) {
            error = "dialogs leva no máximo um id";
            return false;
        }
        if (args.size() == 2) {
            std::int32_t id = 0;
            if (!ParseInt(args[1], id) || id <= 0) {
                error = "id de diálogo inválido: " + args[1];
                return false;
            }
            o.dialog = id;
        }
        return true;
    }
    if (verb == "demo") {
        o.mode = Mode::Demo;
        if (args.size() > 2) {
            error = "demo leva no máximo uma pasta";
            return false;
        }
        if (args.size() == 2) {
            if (args[1].empty() || args[1][0] == '-') {
                error = "opção desconhecida para demo: " + args[1];
                return false;
            }
            o.demoFolder = args[1];
        }
        return true;
    }
    if (verb != "run") {
        error = "ação desconhecida: " + verb;
        return false;
    }
    o.mode = Mode::Run;
    if (args.size() < 2 || args[1].empty() || args[1][0] == '-') {
        error = "falta o arquivo do projeto depois de run";
        return false;
    }
    o.project = args[1];
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) { return OptionValue(args, i, out, error); };
        std::string v;
        if (a == "--command") {
            std::int16_t id = 0;
            if (!value(v))
                return false;
            if (o.command || o.menu) {
                error = "use só um --command ou um --menu";
                return false;
            }
            if (!ParseInt(v, id) || id <= 0) {
                error = "id de comando inválido: " + v;
                return false;
            }
            o.command = id;
        } else if (a == "--menu") {
            if (!value(v))
                return false;
            if (o.command || o.menu) {
                error = "use só um --command ou um --menu";
                return false;
            }
            auto colon = v.find(':');
            std::int32_t res = 0;
            std::int32_t item = 0;
            if (colon == std::string::npos || !ParseInt(v.substr(0, colon), res) ||
                !ParseInt(v.substr(colon + 1), item)) {
                error = "menu inválido: " + v + " (use RECURSO:ITEM, por exemplo 32533:1)";
                return false;
            }
            o.menu = std::make_pair(res, item);
        } else if (a == "--select") {
            if (!value(v))
                return false;
            std::size_t start = 0;
            while (start <= v.size()) {
                std::size_t comma = v.find(',', start);
                std::string part = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (part.empty()) {
                    error = "GUID vazio em --select";
                    return false;
                }
                // A GUID named twice is selected once, in the place it was first named.
                if (std::find(o.select.begin(), o.select.end(), part) == o.select.end())
                    o.select.push_back(part);
                if (comma == std::string::npos)
                    break;
                start = comma + 1;
            }
        } else if (a == "--answers") {
            if (!value(v))
                return false;
            o.answers = v;
        } else if (a == "--save-as") {
            if (!value(v))
                return false;
            o.saveAs = v;
        } else if (a == "--previews") {
            if (!value(v))
                return false;
            o.previews = v;
        } else if (a == "--dark") {
            o.dark = true;
        } else {
            error = "opção desconhecida: " + a;
            return false;
        }
    }
    if (!o.command && !o.menu) {
        error = "run precisa de --command ID ou --menu RECURSO:ITEM";
        return false;
    }
    return true;
}

} // namespace App
