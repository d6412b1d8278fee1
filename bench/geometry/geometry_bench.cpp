// The area calculation on large outlines: regular polygons, stars with
// alternating and with random radii, a polygon with every edge an arc, one code for all
// edges (the merge's worst case), and the plain walk for scale. Sizes past
// the 16-bit count of the entry point run the engine behind it directly.
#include <Q6Aft/exports/geometry.h>
#include <Q6Aft/frame/host.h>
#include <benchmark/benchmark.h>
#include <geometry/engine/area.h>
#include <geometry_outlines.h>

namespace {

using namespace geo_outlines;

std::vector<berechnungbildgrenzen> oneBased(const std::vector<berechnungbildgrenzen>& v) {
  std::vector<berechnungbildgrenzen> el(1);
  el.insert(el.end(), v.begin(), v.end());
  return el;
}

void run(benchmark::State& state, const std::vector<berechnungbildgrenzen>& outline, bool fast = true) {
  auto input = oneBased(outline);
  float area = 0;
  int64_t corners = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto el = input;
    int64_t n = static_cast<int64_t>(outline.size());
    state.ResumeTiming();
    q6::geo::computeArea(el, n, area, int64_t(1) << 30, fast);
    corners = n;
    benchmark::DoNotOptimize(area);
  }
  state.counters["area"] = area;
  state.counters["corners"] = static_cast<double>(corners);
}

// Radius 1000, growing past 5,000 corners so that no edge is short enough
// to be dropped.
double radius(int64_t n) { return 1000 * std::max(1.0, double(n) / 5000); }

void Regular(benchmark::State& s) { run(s, polygon(regular(int(s.range(0)), radius(s.range(0))), u"AB")); }
void StarAlternating(benchmark::State& s) {
  run(s, polygon(regular(int(s.range(0)), radius(s.range(0)), 0.6), u"AB"));
}
void StarRandom(benchmark::State& s) {
  std::mt19937 rng(1);
  run(s, polygon(star(rng, int(s.range(0)), 0.3 * radius(s.range(0)), radius(s.range(0))), u"AB"));
}
void StarOneCode(benchmark::State& s) {
  std::mt19937 rng(2);
  run(s, polygon(star(rng, int(s.range(0)), 0.3 * radius(s.range(0)), radius(s.range(0))), u"A"));
}
void Arcs(benchmark::State& s) {
  std::vector<berechnungbildgrenzen> v;
  arcPolygon(regular(int(s.range(0)), radius(s.range(0))), 1.5, true, v);
  run(s, v);
}
void PlainWalkRegular(benchmark::State& s) {
  run(s, polygon(regular(int(s.range(0)), radius(s.range(0))), u"AB"), false);
}

// The entry point itself, within its 16-bit count.
void EntryPointRegular(benchmark::State& state) {
  Q_Global ctx;
  Q_Global::SetActive(&ctx);
  auto v = polygon(regular(int(state.range(0)), radius(state.range(0))), u"AB");
  for (auto _ : state) {
    state.PauseTiming();
    B_Array<berechnungbildgrenzen, B_ArrayChecked> t;
    t.redim(1, 1, long(v.size()));
    for (size_t i = 0; i < v.size(); ++i) t.gA(1, long(i) + 1) = v[i];
    short n = short(v.size());
    state.ResumeTiming();
    float area = 0;
    P_quam_berechnung(n, t, area);
    benchmark::DoNotOptimize(area);
  }
  Q_Global::SetActive(nullptr);
}

#define SIZES RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMillisecond)
BENCHMARK(Regular)->SIZES;
BENCHMARK(StarAlternating)->SIZES;
BENCHMARK(StarRandom)->SIZES;
BENCHMARK(StarOneCode)->SIZES;
// Past some 4,000 arcs of this size the refinement splits without end (the
// entry point stops it with the overflow of its 16-bit count).
BENCHMARK(Arcs)->Arg(10)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainWalkRegular)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);
BENCHMARK(EntryPointRegular)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
