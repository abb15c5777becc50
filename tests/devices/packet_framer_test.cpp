/*
 * Feeds byte chunks to a packet framer and compares the packets that come out. The table covers
 * how delimiters are found, within one chunk or across several, and what happens when the start or
 * stop string is left out. The remaining tests cover the size limit and the dropping of null
 * bytes. A framer keeps unfinished data between calls, so the chunks of a case go through one
 * object in order.
 */
#include "devices/packet_framer.h"
#include "test_registry.h"

#include <QtTest>

using korva::devices::PacketFramer;

class PacketFramerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frames_chunks_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("stop");
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("packets");

        // The literals are split after \x02 because a hex escape takes in every hex digit that
        // follows: written as one piece, the E and the digits after it would become part of the
        // escape.
        QTest::newRow("delimiters kept, text outside dropped")
            << QByteArray("\x02") << QByteArray("\x03")
            << QList<QByteArray>{"noise\x02" "E012345\x03tail"}
            << QList<QByteArray>{"\x02" "E012345\x03"};
        // The second packet has begun with I0 but has no stop yet, so it stays in the framer and
        // is not returned.
        QTest::newRow("packet split over chunks")
            << QByteArray("\x02") << QByteArray("\x03")
            << QList<QByteArray>{"\x02" "E01", "23", "45\x03\x02" "I0"}
            << QList<QByteArray>{"\x02" "E012345\x03"};
        QTest::newRow("several packets in one chunk")
            << QByteArray("\x02") << QByteArray("\x03")
            << QList<QByteArray>{"\x02" "A\x03\x02" "B\x03"}
            << QList<QByteArray>{"\x02" "A\x03", "\x02" "B\x03"};
        QTest::newRow("multi-character delimiters split between chunks")
            << QByteArray("<S>") << QByteArray("\r\n")
            << QList<QByteArray>{"xx<", "S>7891234\r", "\nyy"}
            << QList<QByteArray>{"<S>7891234\r\n"};
        QTest::newRow("no start string: packet from the first byte")
            << QByteArray() << QByteArray("\r")
            << QList<QByteArray>{"E012", "345\rI0"}
            << QList<QByteArray>{"E012345\r"};
        // The packet \x02abc ends with its chunk, so the def opening the next chunk is outside any
        // packet and is dropped up to the next start.
        QTest::newRow("no stop string: a chunk ends the packet")
            << QByteArray("\x02") << QByteArray()
            << QList<QByteArray>{"zz\x02" "abc", "def\x02" "gh"}
            << QList<QByteArray>{"\x02" "abc", "\x02" "gh"};
        QTest::newRow("stop before any start is outside a packet")
            << QByteArray("\x02") << QByteArray("\x03")
            << QList<QByteArray>{"\x03\x03\x02" "ok\x03"}
            << QList<QByteArray>{"\x02" "ok\x03"};
    }
    void frames_chunks()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, stop);
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, packets);
        PacketFramer framer(start, stop);
        QList<QByteArray> got;
        for (const QByteArray& chunk : chunks)
            got += framer.feed(chunk);
        QCOMPARE(got, packets);
    }

    void buffer_is_bounded_when_the_stop_never_comes()
    {
        PacketFramer framer("\x02", "\x03", 64);
        for (int i = 0; i < 1000; ++i) {
            QVERIFY(framer.feed(QByteArray(50, 'x') + "\x02" + QByteArray(40, '9')).isEmpty());
            // Each chunk is 50 + 1 + 40 = 91 bytes, so the buffer may pass the limit of 64 by one
            // chunk at most, 155 bytes in all.
            QVERIFY(framer.bufferedSize() <= 64 + 91);
        }
        QVERIFY(framer.droppedPackets() > 0);
        // The stream recovers as soon as a good packet arrives.
        const QList<QByteArray> packets = framer.feed("\x03\x02" "E1\x03");
        QVERIFY(!packets.isEmpty());
        // Only the last packet is compared, as the leading \x03 may first close what was left in
        // the buffer.
        QCOMPARE(packets.last(), QByteArray("\x02" "E1\x03"));
    }

    void oversized_packet_is_dropped_and_the_next_kept()
    {
        PacketFramer framer("\x02", "\x03", 8);
        // The first start is followed by ten digits and no stop, which is over the limit of 8.
        // Framing takes up again at the second start, whose packet is only 4 bytes long.
        QCOMPARE(framer.feed("\x02" "0123456789\x02" "ok\x03"), QList<QByteArray>{"\x02" "ok\x03"});
    }

    void null_bytes_dropped_only_while_asked()
    {
        PacketFramer framer({}, "\r");
        // The length 5 is given because QByteArray would otherwise end the text at the null byte,
        // after 78.
        QCOMPARE(framer.feed(QByteArray("78\0" "9\r", 5)), QList<QByteArray>{QByteArray("78\0" "9\r", 5)});
        framer.setDiscardNull(true);
        QCOMPARE(framer.feed(QByteArray("78\0" "9\r", 5)), QList<QByteArray>{"789\r"});
    }
};

KORVA_TEST(PacketFramerTest)
#include "packet_framer_test.moc"
