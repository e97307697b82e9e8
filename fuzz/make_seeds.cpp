// Writes the fuzzer's seed corpus: hand-made headers at the edges of every
// conversion. Usage: make_seeds FOLDER (fuzz/corpus in the repository).

#include "header/HeaderCodec.h"
#include "tests/support/SampleHeader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace korvane;

namespace {

using H = HistoryHeader;
using sample::SetText;
using Limits = std::numeric_limits<std::int32_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Sets the stored number of each field whose kind is List. The seven parameters share one type, so
// swapped arguments still compile; keep calls in the order written here. Period is left out
// because it is stored in minutes, not as a position, and its seeds assign it directly.
void Lists(H& h, std::int32_t model, std::int32_t profit, std::int32_t swapType, std::int32_t marginFree,
           std::int32_t margin, std::int32_t comissType, std::int32_t comissRange)
{
    h.Model = model;
    h.Profit = profit;
    h.SwapType = swapType;
    h.MarginFree = marginFree;
    h.Margin = margin;
    h.ComissType = comissType;
    h.ComissRange = comissRange;
}

// Gives one value to every field shown as a Real. A seed that needs a different value in one of
// them must assign it after this call, as reals-inf does with SwapShort.
void Reals(H& h, double value)
{
    for (double* r : {&h.Quality, &h.Point, &h.Contract, &h.TickPrice, &h.TickSize, &h.SwapLong,
                      &h.SwapShort, &h.MarginTreb, &h.MarginTrebOb, &h.MarginTrebHej, &h.Comiss})
        *r = value;
}

// Covers the Integer fields and the three lots, which are stored as 32-bit integers too. Period,
// the dates and the list numbers are not touched, so they keep what the base header holds.
void Integers(H& h, std::int32_t value)
{
    for (std::int32_t* i : {&h.Version, &h.Bars, &h.Spred, &h.Digits, &h.Stops, &h.Pending, &h.Swap,
                            &h.Swap3Day, &h.Leverage, &h.StopOut, &h.MarginSplit, &h.BarFr, &h.BarTo,
                            &h.BestBar, &h.MinLot, &h.MaxLot, &h.StepLot})
        *i = value;
}

// The name becomes the file name, so two seeds with one name would leave only the later one on
// disk.
struct Seed {
    const char* name;
    std::function<void(H&)> change;
};

// The list seeds follow the entry counts in ShownFields.h: Model has three entries, so its last
// position is 2 and 3 is just past the end, while ComissRange has two, giving 1 and 2. Adding an
// entry there moves these edges.
const std::vector<Seed> kSeeds = {
    {"valid-eurusd-h1", [](H&) {}},
    {"valid-all-zero-m1", [](H& h) { h = H(); h.Period = 1; }},
    {"period-0", [](H& h) { h.Period = 0; }},
    {"period-2", [](H& h) { h.Period = 2; }},
    {"period-mn1", [](H& h) { h.Period = 43200; }},
    {"lists-none", [](H& h) { Lists(h, -1, -1, -1, -1, -1, -1, -1); }},
    {"lists-first", [](H& h) { Lists(h, 0, 0, 0, 0, 0, 0, 0); }},
    {"lists-last", [](H& h) { Lists(h, 2, 2, 2, 3, 3, 2, 1); }},
    {"lists-past-last", [](H& h) { Lists(h, 3, 3, 3, 4, 4, 3, 2); }},
    {"lists-below-none", [](H& h) { Lists(h, -2, -2, -2, -2, -2, -2, -2); }},
    {"reals-nan", [](H& h) { Reals(h, kNaN); }},
    {"reals-negative-nan", [](H& h) { Reals(h, -kNaN); }},
    {"reals-inf", [](H& h) { Reals(h, kInf); h.SwapShort = -kInf; }},
    {"reals-max", [](H& h) { Reals(h, std::numeric_limits<double>::max()); h.Comiss = -h.Comiss; }},
    {"reals-denormal", [](H& h) { Reals(h, std::numeric_limits<double>::denorm_min()); h.Point = -0.0; }},
    {"reals-17-digits", [](H& h) { Reals(h, 0.1 + 0.2); h.Quality = 1.0 / 3.0; h.Contract = 9007199254740993.0; }},
    {"reals-exponent", [](H& h) { Reals(h, 1e-5); h.Contract = 1e21; h.TickSize = 1.5e-300; }},
    {"dates-negative", [](H& h) { h.FromDate = -1; h.ToDate = Limits::min(); }},
    {"dates-bounds", [](H& h) { h.FromDate = 0; h.ToDate = Limits::max(); }},
    {"integers-min", [](H& h) { Integers(h, Limits::min()); }},
    {"integers-max", [](H& h) { Integers(h, Limits::max()); }},
    {"integers-minus-one", [](H& h) { Integers(h, -1); }},
    {"texts-full-width", [](H& h) {
         SetText(h.Symbol, "EURUSDGBPJPY");
         SetText(h.CurrBase, "ABCDEFGHIJKL");
         // Fills the whole array, leaving no zero byte to end the text.
         h.Copyright.fill('x');
     }},
    {"texts-cyrillic", [](H& h) {
         // Written as byte escapes so that the stored bytes do not depend on the encoding of this
         // source file.
         SetText(h.Symbol, "\xC5\xC2\xD0\xCE");           // ЕВРО in Windows-1251
         SetText(h.Copyright, "\xA9 \xCA\xEE\xF0\xE2\xE0\xED");  // © Корван
     }},
    {"texts-high-bytes", [](H& h) {
         // Steps of 11 from 0x80 keep twelve positions within a byte: the last is 0x80 + 121 =
         // 0xF9.
         for (std::size_t i = 0; i < h.Symbol.size(); ++i)
             h.Symbol[i] = std::uint8_t(0x80 + i * 11);
         h.MarginCurr = {0x98, 0xAD, 0xFF, 0x81, 0x83, 0x88, 0, 0, 0, 0, 0, 0};
     }},
    {"texts-nul-then-bytes", [](H& h) { SetText(h.Symbol, "EUR"); h.Symbol[4] = 'X'; h.CurrBase[11] = 'Z'; }},
    {"texts-trailing-spaces", [](H& h) { SetText(h.Symbol, "EURUSD      "); SetText(h.MarginCurr, " EUR"); }},
    {"opaque-all-ff", [](H& h) {
         for (auto* o : {&h.Opaque1, &h.Opaque2, &h.Opaque3, &h.Opaque4, &h.Opaque5, &h.Opaque6})
             o->fill(0xFF);
         h.OpaqueTail.fill(0xFF);
     }},
};

}  // namespace

// Returns 2 for wrong usage and 1 at the first file that fails, leaving the seeds already written
// in place. The folder must exist, since fopen does not create it.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    for (const Seed& seed : kSeeds) {
        // Built anew for each seed, so one seed's changes cannot reach the next.
        H header = sample::EurUsdHour();  // most seeds change a few fields of it
        seed.change(header);
        const HeaderBytes bytes = EncodeHeader(header);
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".hst";
        // Binary mode keeps a 0x0A byte in the header from being expanded on Windows.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        // The order matters: writing needs an open file, and fclose is checked because buffered
        // bytes may fail to reach the disk only then.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
