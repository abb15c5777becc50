#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace korva::devices {

// The wire formats the scale simulator speaks.
//   generic:  stability, weight in 7 characters with a decimal point ("012.345"), CR LF
//   toledo:   STX, status, stability, status, 6 weight digits, 6 tare digits, CR
//   lider:    STX, weight with a decimal comma right-aligned in 7, stability, ETX
//   digitron: stability, 6 weight digits (3 implied decimals), CR
//   prix:     the generic frame, sent only when the read command arrives
enum class ScaleModel { Generic, Toledo, Lider, Digitron, Prix };

std::optional<ScaleModel> scaleModelFromName(const QString& name);

struct StabilityChars {
    char stable = 'S';
    char unstable = 'M';
};

QByteArray scaleFrame(ScaleModel model, double weight, bool stable, StabilityChars chars = {});

// The simulated scale: a load that settles after a number of frames, noise while it moves,
// garbage frames on request, pauses. Driven by text commands (see apply()).
class ScaleSimulator {
public:
    explicit ScaleSimulator(ScaleModel model, StabilityChars chars = {});

    // Commands, one per line: "load KG [FRAMES]", "remove", "settle FRAMES", "noise KG",
    // "garbage [FRAMES]", "pause", "resume". Returns an error text for a command it does not
    // know, empty otherwise. "wait MS" is handled by the script runner, not here.
    QString apply(const QString& command);

    // The next frame to send; empty while paused.
    QByteArray nextFrame();

    ScaleModel model() const { return m_model; }
    bool paused() const { return m_paused; }
    double load() const { return m_load; }

private:
    double movingWeight();

    ScaleModel m_model;
    StabilityChars m_chars;
    double m_load = 0;
    int m_settleFrames = 3;
    int m_framesToSettle = 0;
    double m_noise = 0.05;
    int m_garbageFrames = 0;
    bool m_paused = false;
    unsigned m_step = 0;
};

// Text with C-style escapes (\r, \n, \t, \\, \xNN) turned into bytes.
QByteArray unescapeBytes(const QString& text);

} // namespace korva::devices
