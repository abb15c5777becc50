#pragma once

#include <QHash>
#include <QString>

namespace korva::devices {

// Turns the port names of the device tables (COM1, COM2, ...) into device paths. Entries of the
// map win ("COM1=/dev/ttyUSB0;COM3=/dev/pts/4"); without an entry COMn is /dev/ttyS(n-1) unless
// the defaults are switched off. A name that is already a path is used as it is, its case
// restored when the tables hold it upper-cased (/DEV/TTYUSB0 finds /dev/ttyUSB0).
class PortMap {
public:
    explicit PortMap(bool comDefaults = true) : m_comDefaults(comDefaults) {}

    // "NAME=path" entries separated by ";" or new lines; blanks around names and paths ignored.
    static PortMap parse(const QString& text, bool comDefaults = true);
    // The map of the environment variable KORVA_PORT_MAP, with the defaults.
    static PortMap fromEnvironment();

    void add(const QString& name, const QString& devicePath);
    // The device path for the name; empty when the name maps to nothing.
    QString devicePath(const QString& portName) const;

private:
    QHash<QString, QString> m_entries;
    bool m_comDefaults = true;
};

// The process-wide map every channel resolves its port names with (KORVA_PORT_MAP until one is
// installed).
const PortMap& portMap();
void installPortMap(const PortMap& map);

// The existing path whose components equal the given ones regardless of case; the path itself
// when it exists or nothing matches.
QString resolvePathCase(const QString& path);

} // namespace korva::devices
