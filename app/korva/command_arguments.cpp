/*
 * Sorts a command's words into positional arguments and option values in one pass from left to
 * right, and only then checks the positional count.
 */
#include "command_arguments.h"

CommandArguments::CommandArguments(const QStringList& words, const QStringList& valueOptions, int positionalCount)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (!word.startsWith(u'-')) {
            m_positional << word;
            continue;
        }
        const QString name = word.section(u'=', 0, 0);
        if (!valueOptions.contains(name))
            throw UsageError(QStringLiteral("unknown option %1").arg(name));
        // Only the first = separates, so --url=a=b gives a=b. A value that starts with a dash has
        // to use this form, since a separate word like that is not taken.
        QString value;
        if (word.contains(u'='))
            value = word.section(u'=', 1);
        else if (i + 1 < words.size() && !words.at(i + 1).startsWith(u'-'))
            value = words.at(++i);
        if (value.isEmpty())
            throw UsageError(QStringLiteral("%1 needs a value").arg(name));
        // A repeated option keeps its last value.
        m_options.insert(name, value);
    }
    if (m_positional.size() < positionalCount)
        throw UsageError(QStringLiteral("missing argument"));
    if (m_positional.size() > positionalCount)
        throw UsageError(QStringLiteral("unexpected argument \"%1\"").arg(m_positional.at(positionalCount)));
}

bool CommandArguments::asksForHelp(const QStringList& words)
{
    return words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"));
}
