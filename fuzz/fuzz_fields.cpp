// libFuzzer target: any 384 bytes as a header, through the conversions the
// editor runs on Open and on an unedited Save.
//   - nothing crashes and no sanitizer speaks up;
//   - a header that fills collects back, unedited, to the same 384 bytes,
//     and every number, list and date it shows reads back as itself;
//   - a header that does not fill leaves the values as they were and says
//     which field stopped it.

#include "fields/FillCollect.h"
#include "header/HeaderCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace korvane;

namespace {

[[noreturn]] void Finding(const char* what, const FieldError& error = {})
{
    std::fprintf(stderr, "FINDING: %s (field %d: %s)\n", what, error.field,
                 error.description.toUtf8().constData());
    std::abort();
}

// What the controls hold after an earlier file was opened.
FieldValues AfterEarlierOpen()
{
    HistoryHeader earlier;
    earlier.Version = 401;
    earlier.Period = 1440;
    earlier.Bars = 1000;
    earlier.Quality = 90;
    earlier.MinLot = 10;
    FieldValues values = InitialFieldValues();
    if (!FillFields(earlier, values))
        Finding("the earlier header does not fill");
    return values;
}

void CheckFrom(const HeaderBytes& bytes, const FieldValues& start)
{
    const HistoryHeader header = DecodeHeader(bytes);
    FieldValues values = start;
    const FieldStatus filled = FillFields(header, values);
    if (!filled) {
        const FieldError& error = filled.error();
        if (error.field < 0 || error.field >= kShownFieldCount || error.description.isEmpty())
            Finding("a failed fill does not name its field", error);
        if (values != start)
            Finding("a failed fill changed the values", error);
        return;
    }
    HistoryHeader collected = header;
    const FieldStatus status = CollectFields(values, collected);
    if (!status)
        Finding("an unedited header does not collect", status.error());
    if (EncodeHeader(collected) != bytes)
        Finding("an unedited header collects to other bytes");

    // Without stored bytes to fall back on, the shown values themselves must
    // carry each number, list position and date. Texts are padded with
    // spaces by a save, and a real shown with 15 digits may lie beyond the
    // largest float64, so only a collect that succeeds is checked.
    HistoryHeader fresh;
    if (!CollectFields(values, fresh))
        return;
    FieldValues again = InitialFieldValues();
    if (!FillFields(fresh, again))
        Finding("collected values do not fill again");
    for (int i = 0; i < kShownFieldCount; ++i) {
        if (kShownFields[i].kind != ValueKind::Text && again[i] != values[i])
            Finding("a shown value does not survive a save", {i, {}, {}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Shorter inputs are taken as zero-filled headers, longer ones cut.
    HeaderBytes bytes{};
    std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    static const FieldValues initial = InitialFieldValues();
    static const FieldValues earlier = AfterEarlierOpen();
    CheckFrom(bytes, initial);
    CheckFrom(bytes, earlier);
    return 0;
}
