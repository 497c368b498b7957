// The directory listing's wildcard matcher on patterns of many stars, the
// case where a matcher that backtracks over every star takes exponential
// time.
#include <string>

#include <benchmark/benchmark.h>

#include "host/dos/dirread.h"

namespace {

void ManyStarsLongName(benchmark::State& state) {
    const std::string name(static_cast<std::size_t>(state.range(0)), 'a');
    for (auto _ : state) {
        benchmark::DoNotOptimize(host::dos::WildcardMatch("*a*a*a*a*a*b", name.c_str()));
    }
}
BENCHMARK(ManyStarsLongName)->Arg(12)->Arg(80)->Arg(255);

void EveryNameOfAListing(benchmark::State& state) {
    const std::string names[] = {"LETTER.TXT", "README", "REPORT.DOC", "NOTES.TXT", "A.B"};
    for (auto _ : state) {
        for (const std::string& name : names) {
            benchmark::DoNotOptimize(host::dos::PatternMatches("*.TXT", name));
        }
    }
}
BENCHMARK(EveryNameOfAListing);

}  // namespace

BENCHMARK_MAIN();
