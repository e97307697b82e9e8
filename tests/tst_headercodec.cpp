/*
 * Checks that DecodeHeader and EncodeHeader are exact inverses and that fields sit at the offsets
 * of the file format. Random headers go through both and must come back byte for byte, which alone
 * would miss two fields swapped in both directions. The handmade table therefore pins chosen
 * offsets, byte order and members independently of the encoder. Separate cases cover reals that
 * ordinary comparison cannot tell apart and the all-zero default header.
 */
#include "header/HeaderCodec.h"
#include "tests/support/TestFiles.h"

#include <QTest>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace korvane;

namespace {

// Copies exactly as many bytes as a header has, so data must hold at least that many; a shorter
// array would be read past its end.
HeaderBytes ToHeaderBytes(const QByteArray& data)
{
    HeaderBytes bytes{};
    std::copy_n(data.constData(), bytes.size(), bytes.begin());
    return bytes;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// The range is half-open and each byte keeps the low eight bits of its number: 320 gives 0x40 and
// 383 gives 0x7F. Distinct neighbours reveal a shifted copy.
QByteArray Ascending(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes.append(char(i & 0xFF));
    return bytes;
}

// The explicit length keeps NUL bytes, which a conversion from a C string would stop at.
template <std::size_t N>
QByteArray Raw(const HistoryHeader::Bytes<N>& field)
{
    return QByteArray(reinterpret_cast<const char*>(field.data()), qsizetype(N));
}

// A field's bytes at the offset the file format puts them, made by hand,
// and the member they decode into.
struct Known {
    const char* name;
    int offset;
    QByteArray bytes;
    std::function<QVariant(const HistoryHeader&)> read;
    QVariant expected;
};

// One static table serves every call, so references and addresses of its rows stay valid; the
// decoding test tells rows apart by address.
const std::vector<Known>& KnownFields()
{
    using H = HistoryHeader;
    // Numbers are little-endian: 0x3C first is 60, FE FF FF FF is -2 in two's complement, and a
    // double ending in F8 3F is 1.5.
    static const std::vector<Known> fields{
        {"Version 401", 0, Bytes({0x91, 0x01, 0x00, 0x00}), [](const H& h) { return QVariant(h.Version); }, 401},
        {"Symbol, NUL after it", 68, "EURUSD", [](const H& h) { return QVariant(Raw(h.Symbol)); },
         QByteArray("EURUSD\0\0\0\0\0\0", 12)},
        {"Period 60", 80, Bytes({0x3C, 0x00, 0x00, 0x00}), [](const H& h) { return QVariant(h.Period); }, 60},
        {"Quality 1.5", 100, Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), [](const H& h) { return QVariant(h.Quality); },
         1.5},
        {"Opaque1", 108, Bytes({0xDE, 0xAD, 0xBE, 0xEF}), [](const H& h) { return QVariant(Raw(h.Opaque1)); },
         Bytes({0xDE, 0xAD, 0xBE, 0xEF})},
        {"Spred -2", 124, Bytes({0xFE, 0xFF, 0xFF, 0xFF}), [](const H& h) { return QVariant(h.Spred); }, -2},
        {"Point -2.0", 136, Bytes({0, 0, 0, 0, 0, 0, 0x00, 0xC0}), [](const H& h) { return QVariant(h.Point); },
         -2.0},
        {"BestBar", 316, Bytes({0x78, 0x56, 0x34, 0x12}), [](const H& h) { return QVariant(h.BestBar); },
         0x12345678},
        {"OpaqueTail", 320, Ascending(320, 384), [](const H& h) { return QVariant(Raw(h.OpaqueTail)); },
         Ascending(320, 384)},
    };
    return fields;
}

}  // namespace

class HeaderCodecTest : public QObject {
    Q_OBJECT
private slots:
    void roundTripKeepsEveryByte_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 3u, 42u, 2024u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void roundTripKeepsEveryByte()
    {
        QFETCH(quint32, seed);
        const HeaderBytes original = ToHeaderBytes(testfiles::RandomBytes(384, seed));
        QVERIFY(EncodeHeader(DecodeHeader(original)) == original);
    }

    // Each field alone in an empty header decodes into its member, and into
    // no other of the fields made by hand.
    void handMadeFixtureDecodesAtKnownOffsets_data()
    {
        QTest::addColumn<int>("row");
        for (std::size_t i = 0; i < KnownFields().size(); ++i)
            QTest::newRow(KnownFields()[i].name) << int(i);
    }
    void handMadeFixtureDecodesAtKnownOffsets()
    {
        QFETCH(int, row);
        const Known& field = KnownFields()[std::size_t(row)];
        HeaderBytes bytes{};
        std::copy(field.bytes.begin(), field.bytes.end(), bytes.begin() + field.offset);
        const HistoryHeader h = DecodeHeader(bytes);
        QCOMPARE(field.read(h), field.expected);
        for (const Known& other : KnownFields()) {
            // The other members must equal those of a default header, so a field that spills into
            // a neighbour is caught.
            if (&other != &field)
                QCOMPARE(other.read(h), other.read(HistoryHeader{}));
        }
        // Bars is not in the table, so it gets a check of its own.
        QCOMPARE(h.Bars, 0);
    }

    void realsTravelBitForBit()
    {
        HistoryHeader h;
        h.Quality = std::nan("0x7ff123");
        h.Point = -0.0;
        h.Contract = 4.9e-324;
        h.TickPrice = -INFINITY;
        const HistoryHeader back = DecodeHeader(EncodeHeader(h));
        // The bit patterns are compared because a NaN equals nothing, not even itself, and its
        // payload has to survive as well.
        QCOMPARE(std::bit_cast<quint64>(back.Quality), std::bit_cast<quint64>(h.Quality));
        // -0.0 == 0.0 holds, so only the sign bit shows whether the minus was kept.
        QVERIFY(std::signbit(back.Point));
        QCOMPARE(back.Contract, 4.9e-324);
        QCOMPARE(back.TickPrice, -INFINITY);
    }

    void defaultHeaderIsAllZero()
    {
        QVERIFY(EncodeHeader(HistoryHeader{}) == HeaderBytes{});
    }
};

QTEST_GUILESS_MAIN(HeaderCodecTest)
#include "tst_headercodec.moc"
