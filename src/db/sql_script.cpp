/*
 * Cuts a script at its top-level semicolons in one forward scan. At each position the scanner
 * recognises a quote, a comment or a dollar-quote tag and jumps past the whole construct, so a
 * semicolon inside it is not seen. Each piece is kept only if something other than comments and
 * white space is left in it.
 */
#include "db/sql_script.h"

namespace korva::db {
namespace {

// The dollar-quote tag starting at i ("$$" or "$tag$"), or an empty string.
QString dollarTagAt(const QString& text, qsizetype i)
{
    if (text[i] != u'$')
        return {};
    qsizetype j = i + 1;
    while (j < text.size() && (text[j].isLetterOrNumber() || text[j] == u'_'))
        ++j;
    // A tag may not start with a digit, so $1$ is no tag. For "$body$" at 0, j stops at 5 and six
    // characters are returned.
    if (j < text.size() && text[j] == u'$' && !(j > i + 1 && text[i + 1].isDigit()))
        return text.mid(i, j - i + 1);
    return {};
}

// Returns the index after the closing quote, or the text's end when there is none. A doubled quote
// stays inside, as in 'it''s'.
qsizetype skipQuoted(const QString& text, qsizetype i, QChar quote)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return text.size();
}

// Block comments nest in PostgreSQL, so the first closing mark ends the comment only at depth 1.
qsizetype skipBlockComment(const QString& text, qsizetype i)
{
    int depth = 0;
    while (i < text.size()) {
        if (text.mid(i, 2) == u"/*") {
            ++depth;
            i += 2;
        } else if (text.mid(i, 2) == u"*/") {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return text.size();
}

// Quotes need no tracking here: a string's opening quote has counted as code before a comment mark
// inside it is met.
bool hasCode(const QString& statement)
{
    const QString trimmed = statement.trimmed();
    if (trimmed.isEmpty())
        return false;
    QString withoutComments;
    qsizetype i = 0;
    while (i < trimmed.size()) {
        if (trimmed.mid(i, 2) == u"--") {
            i = trimmed.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (trimmed.mid(i, 2) == u"/*") {
            i = skipBlockComment(trimmed, i);
        } else {
            withoutComments += trimmed[i++];
        }
    }
    return !withoutComments.trimmed().isEmpty();
}

} // namespace

QStringList splitSqlScript(const QString& script)
{
    QStringList statements;
    qsizetype start = 0;
    qsizetype i = 0;
    auto flush = [&](qsizetype end) {
        const QString statement = script.mid(start, end - start);
        if (hasCode(statement))
            statements << statement.trimmed();
        // Skips the semicolon itself. "a; ;b" flushes at 1, 3 and 5 and gives "a" and "b".
        start = end + 1;
    };
    while (i < script.size()) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(script, i, c);
        } else if (script.mid(i, 2) == u"--") {
            const qsizetype eol = script.indexOf(u'\n', i);
            i = eol < 0 ? script.size() : eol + 1;
        } else if (script.mid(i, 2) == u"/*") {
            i = skipBlockComment(script, i);
        } else if (const QString tag = dollarTagAt(script, i); !tag.isEmpty()) {
            const qsizetype close = script.indexOf(tag, i + tag.size());
            i = close < 0 ? script.size() : close + tag.size();
        } else if (c == u';') {
            flush(i);
            ++i;
        } else {
            ++i;
        }
    }
    flush(script.size());
    return statements;
}

} // namespace korva::db
