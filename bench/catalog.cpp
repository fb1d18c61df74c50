// Reading a catalog index: what a large or hostile index costs. Each case reads the index in a child process, so
// that it starts from a fresh peak, and reports the peak resident memory above what the child had before reading
// (peak_MB), per byte of the index (peak_per_byte), with the products kept. The index limit (32 MiB) bounds the
// text; the reader bounds the rest: the product list is read one entry at a time, at most 50000 products are kept,
// and anything outside the list may hold at most 200000 values.

#include "ResidentMemory.hpp"
#include <benchmark/benchmark.h>

#include "Catalog/CatalogFetch.hpp"
#include "Catalog/CatalogProduct.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace Kandelor;

using Bench::ResidentMemory;

std::string Product(std::size_t i) {
    char n[24];
    std::snprintf(n, sizeof n, "%07zu", i);
    const std::string id = std::string("fabricante-") + std::to_string(i % 97) + "/produto-" + n;
    const std::string sha(64, 'a');
    return "{\"id\": \"" + id + "\", \"versao\": 1, \"atualizado\": \"2026-12-01\", \"fabricante\": \"Fabricante " +
           std::to_string(i % 97) + "\", \"catalogo\": \"C-" + n + "\", \"descricao\": \"Luminaria de embutir " + n +
           "\", \"lampada\": \"LED 20W\", \"ra\": 80, \"fluxo_lm\": 2000, \"potencia_w\": 20, \"bloco\": \"Bloco " + n +
           "\", \"archicad\": 29, \"arquivos\": {\"gsm\": {\"caminho\": \"pacotes/" + id +
           "/b.gsm\", \"bytes\": 1000, " + "\"sha256\": \"" + sha + "\"}, \"ies\": {\"caminho\": \"pacotes/" + id +
           "/b.ies\", \"bytes\": 1000, " + "\"sha256\": \"" + sha + "\"}, \"curva\": {\"caminho\": \"pacotes/" + id +
           "/curva.png\", \"bytes\": 1000, " + "\"sha256\": \"" + sha + "\"}}, \"macros\": []}";
}

// An index of about `bytes` bytes, of one shape.
std::string IndexText(int shape, std::size_t bytes) {
    std::string text = "{\"formato\": 1, \"atualizado\": \"2026-12-01\", ";
    if (shape == 0) { // real products
        text += "\"produtos\": [";
        for (std::size_t i = 0; text.size() < bytes; ++i)
            text += (i > 0 ? ", " : "") + Product(i);
        return text + "]}";
    }
    if (shape == 1) { // a list of tiny entries, each refused
        text += "\"produtos\": [0";
        while (text.size() < bytes)
            text += ",0";
        return text + "]}";
    }
    // values outside the list
    text += "\"outros\": [0";
    while (text.size() < bytes)
        text += ",0";
    return text + "], \"produtos\": []}";
}

void ReadIndex(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const std::string text = IndexText(shape, Commands::CatalogIndexLimit - 1024);
    double peakBytes = 0, products = 0;
    for (auto _ : state) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            std::uint64_t before = 0, peak = 0, ignored = 0, after = 0;
            ResidentMemory(before, peak);
            const Catalog::CatalogIndex index = Catalog::ParseCatalogIndex(text);
            ResidentMemory(ignored, after);
            const std::uint64_t report[2] = {after - before, index.products.size()};
            (void)!::write(pipe[1], report, sizeof report);
            ::_exit(0);
        }
        ::close(pipe[1]);
        std::uint64_t report[2] = {0, 0};
        const bool read = ::read(pipe[0], report, sizeof report) == ssize_t(sizeof report);
        ::close(pipe[0]);
        ::waitpid(child, nullptr, 0);
        if (!read) {
            state.SkipWithError("the child did not report");
            break;
        }
        peakBytes = double(report[0]);
        products = double(report[1]);
    }
    state.counters["index_MB"] = double(text.size()) / double(1 << 20);
    state.counters["peak_MB"] = peakBytes / double(1 << 20);
    state.counters["peak_per_byte"] = peakBytes / double(text.size());
    state.counters["products"] = products;
}

} // namespace

// Argument: 0 real products up to the index limit, 1 a list of refused entries, 2 values outside the list.
BENCHMARK(ReadIndex)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
