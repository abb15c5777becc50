// Another program on the workstation holding a serial device until its standard input closes:
//   port_holder qt PATH          as a Qt program holds it (QSerialPort)
//   port_holder flock PATH       with an exclusive flock() on the device
//   port_holder exclusive PATH   in the terminal's exclusive mode (TIOCEXCL)
// Prints "held" once the device is held.
#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

int g_fd = -1;

bool hold(const QByteArray& mode, const QString& path, QSerialPort& port)
{
    if (mode == "qt") {
        port.setPortName(path);
        return port.open(QIODevice::ReadWrite);
    }
    g_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (g_fd < 0)
        return false;
    if (mode == "flock")
        return ::flock(g_fd, LOCK_EX | LOCK_NB) == 0;
    if (mode == "exclusive")
        return ::ioctl(g_fd, TIOCEXCL) == 0;
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fputs("usage: port_holder qt|flock|exclusive PATH\n", stderr);
        return 2;
    }
    QSerialPort port;
    if (!hold(argv[1], QString::fromLocal8Bit(argv[2]), port)) {
        std::fprintf(stderr, "port_holder: cannot hold %s\n", argv[2]);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    // Let go as a program closing the port does (the exclusive mode outlives this process while
    // the pseudo-terminal's slave side stays open elsewhere).
    if (g_fd >= 0)
        ::ioctl(g_fd, TIOCNXCL);
    return 0;
}
