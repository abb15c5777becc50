/*
 * Checks the sound files and the WAV parser behind the operator's signals. The files found for Ok
 * and Error must parse as 16-bit audio with real content, a missing file must make play return
 * false, and malformed bytes must come back as not valid.
 */
#include "platform/sound_player.h"
#include "test_registry.h"

#include <QFile>
#include <QtTest>

using korva::platform::Sound;
using korva::platform::SoundPlayer;

class SoundPlayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shipped_sounds_are_playable_wav_files()
    {
        for (Sound sound : {Sound::Ok, Sound::Error}) {
            QFile file(SoundPlayer::fileFor(sound));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const auto wav = korva::platform::parseWav(file.readAll());
            QVERIFY(wav.valid);
            QCOMPARE(wav.bitsPerSample, 16);
            QVERIFY(wav.samples.size() > 1000);
        }
    }

    void the_folder_setting_wins_and_a_missing_file_beeps()
    {
        qputenv("KORVA_SOUNDS", "/nonexistent/sounds");
        QCOMPARE(SoundPlayer::fileFor(Sound::Error), QStringLiteral("/nonexistent/sounds/erro.wav"));
        QVERIFY(!SoundPlayer::play(Sound::Error));
        // Removed again so that later lookups in this process do not search the nonexistent
        // folder.
        qunsetenv("KORVA_SOUNDS");
    }

    void broken_files_are_refused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not riff") << QByteArray("RIFX\0\0\0\0WAVE", 12);
        // The explicit length keeps the zero bytes inside the literal. The fmt chunk claims 65535
        // bytes, but the data ends after its 20-byte header part, so the parser must compare the
        // claimed size with what remains.
        QTest::newRow("chunk past the end") << QByteArray("RIFF\0\0\0\0WAVEfmt \xff\xff\0\0", 20);
    }

    void broken_files_are_refused()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!korva::platform::parseWav(bytes).valid);
    }
};

KORVA_TEST(SoundPlayerTest)
#include "sound_player_test.moc"
