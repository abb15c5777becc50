/*
 * Edits statements as lists of lines, using marker comments to find where the search condition and
 * the sort belong, and builds the condition itself. searchClause returns the SQL text and the
 * value to bind separately; its text can serve as the clause for withWhereClause. That function
 * keeps the lines from the ORDER BY marker on, so a new search leaves the current sort in place.
 */
#include "forms/sql_clauses.h"

namespace korva::forms {
namespace {

qsizetype lastLineContaining(const QStringList& lines, const QString& marker)
{
    // Searching backwards makes the last marker win, so an earlier one, in a subquery for
    // instance, is left alone.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

} // namespace

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QStringList withOrderBy(QStringList lines, const QString& fieldName)
{
    const qsizetype orderAt = lastLineContaining(lines, QString::fromLatin1(kOrderByMarker));
    if (orderAt > 0)
        lines.erase(lines.begin() + orderAt, lines.end());
    else if (orderAt < 0)
        lines.append(QString::fromLatin1(kWhereMarker));
    lines.append(QString::fromLatin1(kOrderByMarker));
    lines.append(QStringLiteral("ORDER BY ") + quotedIdentifier(fieldName));
    return lines;
}

QStringList withWhereClause(QStringList lines, const QString& clause)
{
    const QString whereMarker = QString::fromLatin1(kWhereMarker);
    qsizetype whereAt = lastLineContaining(lines, whereMarker);
    if (whereAt < 0) {
        lines.append(whereMarker);
        whereAt = lines.size() - 1;
    }
    qsizetype orderAt = lastLineContaining(lines, QString::fromLatin1(kOrderByMarker));
    // This covers a missing marker (-1) as well as one that stands before the WHERE marker. Lines
    // that followed the WHERE marker end up behind the new one and are kept.
    if (orderAt < whereAt) {
        lines.insert(whereAt + 1, QString::fromLatin1(kOrderByMarker));
        orderAt = whereAt + 1;
    }
    lines.erase(lines.begin() + whereAt + 1, lines.begin() + orderAt);
    if (!clause.isEmpty())
        lines.insert(whereAt + 1, clause);
    return lines;
}

QStringList searchOperators()
{
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">="), QStringLiteral("<>")};
}

std::optional<SearchClause> searchClause(const QString& column, const QString& searchOperator,
                                         const QString& word, SearchCase letterCase)
{
    const int index = int(searchOperators().indexOf(searchOperator));
    if (index < 0)
        return std::nullopt;
    // The first three entries of searchOperators() are the LIKE ones. This test and the switch
    // below depend on that order, so a change to the list must be matched here.
    const bool like = index < 3;
    QString expression = quotedIdentifier(column);
    QString value = word.trimmed();
    // The cast comes before upper() or lower(), which work on text. Once cast, "<" and ">" compare
    // as text too, where "10" sorts before "9".
    if (like || letterCase != SearchCase::Exact)
        expression = QStringLiteral("CAST(%1 AS text)").arg(expression);
    if (letterCase == SearchCase::Upper) {
        expression = QStringLiteral("upper(%1)").arg(expression);
        value = value.toUpper();
    } else if (letterCase == SearchCase::Lower) {
        expression = QStringLiteral("lower(%1)").arg(expression);
        value = value.toLower();
    }
    QString comparison = searchOperator;
    // The word "abc" becomes "abc%", "%abc" or "%abc%"; the other operators take it without
    // wildcards.
    switch (index) {
    case 0: value += u'%'; break;
    case 1: value.prepend(u'%'); break;
    case 2: value = u'%' + value + u'%'; break;
    default: break;
    }
    if (like)
        comparison = QStringLiteral("LIKE");
    // Passing all arguments in one arg() call keeps a "%1" inside a column name from being taken
    // for a placeholder.
    return SearchClause{QStringLiteral("WHERE %1 %2 :%3").arg(expression, comparison, QLatin1String(kSearchParameter)),
                        value};
}

} // namespace korva::forms
