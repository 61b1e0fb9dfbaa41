// Expressions evaluated per second by the variable store, against the peer of reading and
// computing the same values directly through the store's table operations (the floor that
// any evaluator of these texts pays for its lookups). Each expression's value is checked once,
// before timing.
#include <benchmark/benchmark.h>

#include <string>

#include "script/values/velorin_variables.h"
#include "setup_check.h"

namespace velorin {
namespace {

void fill(CVelorinVariables& vars) {
    vars.addQuoteChar('\'');
    vars.setInt("i", 3);
    vars.setInt("f.x", 120);
    vars.setInt("f.y", 40);
    for (int k = 0; k < 10; ++k) vars.setInt("arr." + std::to_string(k), k * 10);
    vars.setString("name", "player");
}

void BM_Evaluate(benchmark::State& state, const char* expression, const char* value) {
    CVelorinVariables vars;
    fill(vars);
    const std::string evaluated = vars.evaluate(expression);
    if (bench::setUpFails(state, evaluated == value,
                          std::string(expression) + " is \"" + evaluated + "\", expected \"" + value + "\""))
        return;
    for (auto _ : state) benchmark::DoNotOptimize(vars.evaluate(expression));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_Evaluate, literals, "(1 + 2) * 3 - 10 / 2 % 3", "7");
BENCHMARK_CAPTURE(BM_Evaluate, condition, "f.x + f.y * 2 >= 200 && i != 0", "1");
BENCHMARK_CAPTURE(BM_Evaluate, computed_name, "arr.(i + 1) + arr.(i)", "70");
BENCHMARK_CAPTURE(BM_Evaluate, text, "'Hello, ' + name + '! Score: ' + f.x", "Hello, player! Score: 120");

// Peers: the same values read and computed through the table operations.
void BM_PeerCondition(benchmark::State& state) {
    CVelorinVariables vars;
    fill(vars);
    for (auto _ : state) {
        const bool r = vars.getInt("f.x") + vars.getInt("f.y") * 2 >= 200 && vars.getInt("i") != 0;
        benchmark::DoNotOptimize(std::to_string(r));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerCondition);

void BM_PeerComputedName(benchmark::State& state) {
    CVelorinVariables vars;
    fill(vars);
    for (auto _ : state) {
        const int32_t i = vars.getInt("i");
        const int32_t r =
            vars.getInt("arr." + std::to_string(i + 1)) + vars.getInt("arr." + std::to_string(i));
        benchmark::DoNotOptimize(std::to_string(r));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerComputedName);

}  // namespace
}  // namespace velorin
