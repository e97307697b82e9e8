#include "header/HeaderCodec.h"
#include "tests/support/TestFiles.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace korvane;

namespace {

HeaderBytes ToHeaderBytes(const QByteArray& data)
{
    HeaderBytes bytes{};
    std::copy_n(data.constData(), bytes.size(), bytes.begin());
    return bytes;
}

void Put(HeaderBytes& bytes, int offset, std::initializer_list<int> values)
{
    for (int v : values)
        bytes[std::size_t(offset++)] = std::uint8_t(v);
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

    void handMadeFixtureDecodesAtKnownOffsets()
    {
        HeaderBytes bytes{};
        Put(bytes, 0, {0x91, 0x01, 0x00, 0x00});                     // Version 401
        Put(bytes, 68, {'E', 'U', 'R', 'U', 'S', 'D'});              // Symbol
        Put(bytes, 80, {0x3C, 0x00, 0x00, 0x00});                    // Period 60
        Put(bytes, 100, {0, 0, 0, 0, 0, 0, 0xF8, 0x3F});             // Quality 1.5
        Put(bytes, 108, {0xDE, 0xAD, 0xBE, 0xEF});                   // Opaque1
        Put(bytes, 124, {0xFE, 0xFF, 0xFF, 0xFF});                   // Spred -2
        Put(bytes, 136, {0, 0, 0, 0, 0, 0, 0x00, 0xC0});             // Point -2.0
        Put(bytes, 316, {0x78, 0x56, 0x34, 0x12});                   // BestBar
        for (int i = 320; i < 384; ++i)
            bytes[std::size_t(i)] = std::uint8_t(i);                 // OpaqueTail

        const HistoryHeader h = DecodeHeader(bytes);
        QCOMPARE(h.Version, 401);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(h.Symbol.data()), 6), QByteArray("EURUSD"));
        QCOMPARE(h.Symbol[6], 0);
        QCOMPARE(h.Period, 60);
        QCOMPARE(h.Quality, 1.5);
        QCOMPARE(h.Opaque1[0], 0xDE);
        QCOMPARE(h.Opaque1[3], 0xEF);
        QCOMPARE(h.Spred, -2);
        QCOMPARE(h.Point, -2.0);
        QCOMPARE(h.BestBar, 0x12345678);
        QCOMPARE(h.OpaqueTail[0], 320 & 0xFF);
        QCOMPARE(h.OpaqueTail[63], 383 & 0xFF);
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
        QCOMPARE(std::bit_cast<quint64>(back.Quality), std::bit_cast<quint64>(h.Quality));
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
