#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>

// A command line that does not fit its command: the reason, for the usage message.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
    QString reason() const { return QString::fromStdString(what()); }
};

// The words after a command: positional arguments and options with a value ("--url URL" or
// "--url=URL"). Unknown options, options without a value, and missing or surplus positional
// arguments are refused with a UsageError.
class CommandArguments {
public:
    CommandArguments(const QStringList& words, const QStringList& valueOptions, int positionalCount);

    QStringList positional() const { return m_positional; }
    bool has(const QString& option) const { return m_options.contains(option); }
    QString value(const QString& option) const { return m_options.value(option); }

    static bool asksForHelp(const QStringList& words);

private:
    QStringList m_positional;
    QHash<QString, QString> m_options;
};
