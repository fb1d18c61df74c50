// Typing a long answer into a dialog: the scripted user types an answer of 10 kB to 1 MB into a text edit without a
// length limit (the level list of the calculation dialog has none), one change event a character, as the dialog
// manager sends them. The time per byte should not grow with the answer: the fitted complexity is N, and 1 MB takes
// about ten times what 100 kB takes (it took over a minute when each character converted the whole text again).

#include <benchmark/benchmark.h>

#include "Host/DialogResources.hpp"
#include "Support/TempEnv.hpp"

#include "api/DG.hpp"
#include "testing/AddOnFixture.hpp"
#include "testing/HostFixture.hpp"

#include <cstdlib>
#include <string>

namespace {

constexpr const char* TextDialog = R"({"id": 32997, "name": "DLG_SolvaneTexto", "kind": "modal", "title": "Texto",
  "size": [300, 200], "defaultButton": 1, "cancelButton": 2, "items": [
  {"type": "button", "rect": [200, 160, 80, 24], "text": "OK"},
  {"type": "button", "rect": [110, 160, 80, 24], "text": "Cancelar"},
  {"type": "textEdit", "rect": [10, 40, 200, 20]},
  {"type": "icon", "rect": [2, 2, 140, 30], "icon": 10202}]})";

class TextPanel : public DG::ModalDialog, public DG::TextEditBaseObserver, public DG::CompoundItemObserver {
public:
    TextPanel() : DG::ModalDialog(HostGetOwnResourceModule(), 32997), text(*this, 3) { AttachToAllItems(*this); }
    ~TextPanel() override { DetachFromAllItems(*this); }
    void TextEditChanged(const DG::TextEditChangeEvent&) override { ++changes; }
    DG::TextEdit text;
    std::size_t changes = 0;
};

// Level lists as users type them, accents included.
std::string Answer(std::size_t bytes) {
    std::string text;
    for (int level = 100; text.size() < bytes; level += 50)
        text += std::to_string(level) + " lx área; ";
    text.resize(bytes);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
    return text;
}

void TypeAnswer(benchmark::State& state) {
    TestSupport::TempEnv temp;
    Host::Fixture::ResetHost();
    HostTest::UseDialogResources(temp.root, 32997, TextDialog);
    const std::string text = Answer(std::size_t(state.range(0)));
    const std::string answers =
        R"({"dialogs": [{"dialog": 32997, "actions": [{"item": 3, "text": ")" + text + R"("}, {"press": 1}]}]})";
    for (auto _ : state) {
        state.PauseTiming();
        std::string error;
        if (!Host::Fixture::SetAnswers(answers, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        TextPanel dialog;
        state.ResumeTiming();
        dialog.Invoke();
        benchmark::DoNotOptimize(dialog.changes);
    }
    Host::SetResourceFolder({});
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
    state.SetComplexityN(std::int64_t(text.size()));
}

} // namespace

BENCHMARK(TypeAnswer)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
