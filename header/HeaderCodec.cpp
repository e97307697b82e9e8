/*
 * Converts a header to and from its bytes by walking one table, layout::kFields, in both
 * directions; each entry's offset and member pointer serve Load and Store alike, so the two cannot
 * disagree on where a field lies.
 */
#include "header/HeaderCodec.h"

#include "header/HeaderLayout.h"

#include <algorithm>
#include <bit>
#include <type_traits>

namespace korvane {

namespace {

// Integers and reals go through their unsigned bit pattern so that the byte
// order on disk is little-endian whatever the host's is.
template <typename T>
using BitsOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

template <typename T>
T LoadLittleEndian(const std::uint8_t* p)
{
    BitsOf<T> bits = 0;
    // Widened before the shift, since an int cannot be shifted by 32 or more for 8-byte values.
    // Bytes 2C 01 00 00 give 0x2C | 0x01 << 8 = 300.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        bits |= BitsOf<T>(p[i]) << (8 * i);
    // Compiles only for equal sizes, so a 1- or 2-byte number is rejected here.
    return std::bit_cast<T>(bits);
}

template <typename T>
void StoreLittleEndian(T value, std::uint8_t* p)
{
    const auto bits = std::bit_cast<BitsOf<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        p[i] = std::uint8_t(bits >> (8 * i));
}

template <typename T>
void Load(T& member, const std::uint8_t* p)
{
    if constexpr (std::is_arithmetic_v<T>)
        member = LoadLittleEndian<T>(p);
    else
        std::copy_n(p, member.size(), member.begin());
}

template <typename T>
void Store(const T& member, std::uint8_t* p)
{
    if constexpr (std::is_arithmetic_v<T>)
        StoreLittleEndian(member, p);
    else
        std::copy(member.begin(), member.end(), p);
}

}  // namespace

HistoryHeader DecodeHeader(const HeaderBytes& bytes)
{
    HistoryHeader header;
    for (const layout::Field& field : layout::kFields)
        std::visit([&](auto ptr) { Load(header.*ptr, bytes.data() + field.offset); }, field.member);
    return header;
}

HeaderBytes EncodeHeader(const HistoryHeader& header)
{
    // Zeroed first: a byte outside every field would be encoded as 0, so the exact round trip
    // needs kFields to cover them all.
    HeaderBytes bytes{};
    for (const layout::Field& field : layout::kFields)
        std::visit([&](auto ptr) { Store(header.*ptr, bytes.data() + field.offset); }, field.member);
    return bytes;
}

}  // namespace korvane
