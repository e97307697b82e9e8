#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvane {

// The 384-byte header at the start of a MetaTrader history file, field by
// field. Text fields hold their raw 8-bit bytes; turning them into shown
// text is the editor's business. Value-initialised, every byte is zero.
struct HistoryHeader {
    template <std::size_t N>
    using Bytes = std::array<std::uint8_t, N>;

    std::int32_t Version = 0;
    Bytes<64> Copyright{};
    Bytes<12> Symbol{};
    std::int32_t Period = 0;  // minutes
    std::int32_t Model = 0;
    std::int32_t Bars = 0;
    std::int32_t FromDate = 0;  // seconds since 1970-01-01 00:00:00, no time zone
    std::int32_t ToDate = 0;
    double Quality = 0;
    Bytes<4> Opaque1{};
    Bytes<12> CurrBase{};
    std::int32_t Spred = 0;
    std::int32_t Digits = 0;
    Bytes<4> Opaque2{};
    double Point = 0;
    std::int32_t MinLot = 0;  // hundredths of a lot
    std::int32_t MaxLot = 0;
    std::int32_t StepLot = 0;
    std::int32_t Stops = 0;
    std::int32_t Pending = 0;
    Bytes<4> Opaque3{};
    double Contract = 0;
    double TickPrice = 0;
    double TickSize = 0;
    std::int32_t Profit = 0;
    std::int32_t Swap = 0;
    std::int32_t SwapType = 0;
    Bytes<4> Opaque4{};
    double SwapLong = 0;
    double SwapShort = 0;
    std::int32_t Swap3Day = 0;
    std::int32_t Leverage = 0;
    std::int32_t MarginFree = 0;
    std::int32_t Margin = 0;
    std::int32_t StopOut = 0;
    Bytes<4> Opaque5{};
    double MarginTreb = 0;
    double MarginTrebOb = 0;
    double MarginTrebHej = 0;
    std::int32_t MarginSplit = 0;
    Bytes<4> Opaque6{};
    Bytes<12> MarginCurr{};
    double Comiss = 0;
    std::int32_t ComissType = 0;
    std::int32_t ComissRange = 0;
    std::int32_t BarFr = 0;
    std::int32_t BarTo = 0;
    std::int32_t BestBar = 0;
    Bytes<64> OpaqueTail{};

    static constexpr std::size_t kSize = 384;
};

using HeaderBytes = std::array<std::uint8_t, HistoryHeader::kSize>;

// Which of the 384 header bytes a change carries: true where the value's
// byte goes into the file, false where the file keeps its own.
using HeaderMask = std::array<bool, HistoryHeader::kSize>;

// `bytes` with the masked bytes of `values` in place of its own.
inline HeaderBytes Overlaid(HeaderBytes bytes, const HeaderBytes& values, const HeaderMask& mask)
{
    // Without a branch, so that the compiler does it a vector at a time.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto keep = std::uint8_t(std::uint8_t(mask[i]) - 1u);  // 0xFF where the file keeps its byte
        bytes[i] = std::uint8_t((values[i] & ~keep) | (bytes[i] & keep));
    }
    return bytes;
}

}  // namespace korvane
