/*
 * Turns the port names of the device tables into paths that can be opened. A name is looked up in
 * the map's entries first, taken as a path if it starts with a slash, and tried as COMn last. The
 * process shares one map, read from the environment at the first portMap() call unless
 * installPortMap() has put one there before.
 */
#include "devices/port_map.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace korva::devices {
namespace {

std::optional<PortMap>& installedMap()
{
    static std::optional<PortMap> map;
    return map;
}

QString defaultComDevice(const QString& upperName)
{
    // No leading zero is admitted, so COM0 and COM01 give an empty path, while COM3 gives
    // /dev/ttyS2.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"));
    const QRegularExpressionMatch match = com.match(upperName);
    if (!match.hasMatch())
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
}

} // namespace

PortMap PortMap::parse(const QString& text, bool comDefaults)
{
    PortMap map(comDefaults);
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        // An entry without a name before its first equals sign is skipped; later equals signs stay
        // in the path.
        if (equals > 0)
            map.add(entry.left(equals), entry.mid(equals + 1));
    }
    return map;
}

PortMap PortMap::fromEnvironment()
{
    return parse(qEnvironmentVariable("KORVA_PORT_MAP"));
}

void PortMap::add(const QString& name, const QString& devicePath)
{
    // devicePath() upper-cases its key the same way. A name given twice keeps the last path.
    m_entries.insert(name.trimmed().toUpper(), devicePath.trimmed());
}

QString PortMap::devicePath(const QString& portName) const
{
    const QString name = portName.trimmed();
    if (name.isEmpty())
        return {};
    const auto entry = m_entries.constFind(name.toUpper());
    if (entry != m_entries.constEnd())
        return resolvePathCase(*entry);
    if (name.startsWith(u'/'))
        return resolvePathCase(name);
    return m_comDefaults ? defaultComDevice(name.toUpper()) : QString();
}

const PortMap& portMap()
{
    std::optional<PortMap>& map = installedMap();
    if (!map)
        map = PortMap::fromEnvironment();
    return *map;
}

void installPortMap(const PortMap& map)
{
    installedMap() = map;
}

QString resolvePathCase(const QString& path)
{
    if (!path.startsWith(u'/') || QFileInfo::exists(path))
        return path;
    QString resolved;
    for (const QString& component : path.split(u'/', Qt::SkipEmptyParts)) {
        const QString parent = resolved.isEmpty() ? QStringLiteral("/") : resolved;
        QString match;
        const QStringList entries =
            QDir(parent).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            // An exact match ends the search and wins over an entry found earlier that differs
            // only in case.
            if (entry == component) {
                match = entry;
                break;
            }
            if (match.isEmpty() && entry.compare(component, Qt::CaseInsensitive) == 0)
                match = entry;
        }
        if (match.isEmpty())
            return path;
        resolved += u'/' + match;
    }
    return resolved.isEmpty() ? path : resolved;
}

} // namespace korva::devices
