#pragma once

#include "platform/operator_interaction.h"

#include <QString>

namespace korva::platform {

// Plays the OK and error sounds: a WAV file of the sound folder played on the default ALSA
// device by a worker thread, so the screen never waits for it. A missing file sounds the standard
// beep; a missing or busy audio device is ignored, like every other sound failure.
class SoundPlayer {
public:
    // The sound folder: $KORVA_SOUNDS, else the installed "share/korva/sounds" beside the program,
    // else the source tree's resources/sounds.
    static QString soundFolder();
    static QString fileFor(Sound sound); // full path; empty for Sound::Beep

    // Plays the sound without waiting; false when it fell back to the beep.
    static bool play(Sound sound);
    // Plays a WAV file without waiting; false (after the beep) when the file does not exist.
    static bool playFile(const QString& path);
    // Plays a WAV file to the end on the calling thread; false when the file or device failed.
    static bool playFileBlocking(const QString& path);
};

// The parts of a PCM WAV file the player needs; `valid` is false for anything it cannot play.
struct WavData {
    bool valid = false;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    QByteArray samples;
};
WavData parseWav(const QByteArray& file);

} // namespace korva::platform
