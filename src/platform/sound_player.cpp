/*
 * Reads PCM WAV files and plays them through ALSA. A sound goes from fileFor to playFile, which
 * hands the path to a detached thread running playFileBlocking; that parses the whole file with
 * parseWav, opens the default device and writes the samples. The thread's result is discarded, so
 * true from play means playback was started, not that it was heard.
 */
#include "platform/sound_player.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtEndian>

#include <alsa/asoundlib.h>
#include <thread>

namespace korva::platform {
namespace {

Q_LOGGING_CATEGORY(lcSound, "korva.platform.sound")

constexpr unsigned kLatencyMicroseconds = 200000;

// Callers check that the bytes exist; neither reader tests the bounds.
quint32 le32(const QByteArray& data, qsizetype at) { return qFromLittleEndian<quint32>(data.constData() + at); }
quint16 le16(const QByteArray& data, qsizetype at) { return qFromLittleEndian<quint16>(data.constData() + at); }

// ALSA prints its own diagnostics on stderr; a workstation without sound is normal here.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

WavData parseWav(const QByteArray& file)
{
    WavData wav;
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return wav;
    bool haveFormat = false;
    qsizetype at = 12;
    // Walks the chunks in file order. A format chunk has to come before the data chunk, otherwise
    // the result stays invalid.
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = le32(file, at + 4);
        const qsizetype body = at + 8;
        // A chunk that claims more bytes than the file holds ends the search, leaving valid false.
        if (body + size > file.size())
            break;
        if (id == "fmt " && size >= 16) {
            const quint16 format = le16(file, body);
            wav.channels = le16(file, body + 2);
            wav.sampleRate = int(le32(file, body + 4));
            wav.bitsPerSample = le16(file, body + 14);
            haveFormat = format == 1 && (wav.bitsPerSample == 8 || wav.bitsPerSample == 16)
                         && wav.channels > 0 && wav.sampleRate > 0;
        } else if (id == "data") {
            wav.samples = file.mid(body, size);
            wav.valid = haveFormat;
            return wav;
        }
        // Chunks start on even offsets: a 5-byte body at 20 ends at 25, and the next header is
        // read at 26.
        at = body + size + (size & 1);
    }
    return wav;
}

QString SoundPlayer::soundFolder()
{
    const QString configured = qEnvironmentVariable("KORVA_SOUNDS");
    if (!configured.isEmpty())
        return configured;
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/korva/sounds"));
    if (QFileInfo(installed).isDir())
        return QDir::cleanPath(installed);
    return QStringLiteral(KORVA_SOURCE_DIR "/resources/sounds");
}

QString SoundPlayer::fileFor(Sound sound)
{
    switch (sound) {
    case Sound::Ok: return QDir(soundFolder()).absoluteFilePath(QStringLiteral("ok.wav"));
    case Sound::Error: return QDir(soundFolder()).absoluteFilePath(QStringLiteral("erro.wav"));
    case Sound::Beep: return {};
    }
    return {};
}

bool SoundPlayer::play(Sound sound)
{
    if (sound == Sound::Beep) {
        QApplication::beep();
        return false;
    }
    return playFile(fileFor(sound));
}

bool SoundPlayer::playFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QApplication::beep();
        return false;
    }
    // The lambda holds its own copy of the path, since the caller's string may be gone before the
    // detached thread reads it.
    std::thread([path] { playFileBlocking(path); }).detach();
    return true;
}

bool SoundPlayer::playFileBlocking(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const WavData wav = parseWav(file.readAll());
    if (!wav.valid) {
        qCDebug(lcSound) << "not a PCM WAV file:" << path;
        return false;
    }
    snd_lib_error_set_handler(quietAlsa);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) {
        qCDebug(lcSound) << "no audio device for" << path;
        return false;
    }
    const snd_pcm_format_t format = wav.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    bool ok = snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(wav.channels),
                                 unsigned(wav.sampleRate), 1, kLatencyMicroseconds)
              >= 0;
    // One sample for each channel: 16-bit stereo takes 2 * 2 = 4 bytes. The loop writes whole
    // frames only, so a shorter tail is dropped.
    const qsizetype frameBytes = qsizetype(wav.channels) * (wav.bitsPerSample / 8);
    qsizetype offset = 0;
    while (ok && offset + frameBytes <= wav.samples.size()) {
        const auto frames = snd_pcm_uframes_t((wav.samples.size() - offset) / frameBytes);
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, wav.samples.constData() + offset, frames);
        // A successful recovery returns 0, so the offset stays and the same samples are sent
        // again.
        if (written < 0)
            written = snd_pcm_recover(pcm, int(written), 1);
        if (written < 0)
            ok = false;
        else
            offset += written * frameBytes;
    }
    // Closing at once would cut off samples still queued in the device.
    if (ok)
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return ok;
}

} // namespace korva::platform
