#include "forms/sql_clauses.h"

namespace korva::forms {
namespace {

qsizetype lastLineContaining(const QStringList& lines, const QString& marker)
{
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
    if (orderAt < whereAt) {
        lines.insert(whereAt + 1, QString::fromLatin1(kOrderByMarker));
        orderAt = whereAt + 1;
    }
    lines.erase(lines.begin() + whereAt + 1, lines.begin() + orderAt);
    if (!clause.isEmpty())
        lines.insert(whereAt + 1, clause);
    return lines;
}

} // namespace korva::forms
