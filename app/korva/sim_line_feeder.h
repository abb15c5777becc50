#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <functional>

// Feeds command lines to a simulator: first the lines of a script file, then whatever arrives on
// standard input. "wait MS" pauses the feed; "quit" ends the program.
class SimLineFeeder : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& line)>;

    SimLineFeeder(Handler handler, QObject* parent = nullptr);
    // False when the script cannot be read.
    bool loadScript(const QString& path);
    void start();

private:
    void feedNext();
    void readStdin();

    Handler m_handler;
    QStringList m_pending;
    QTimer m_wait;
    QSocketNotifier m_stdin;
    QByteArray m_partial;
};
