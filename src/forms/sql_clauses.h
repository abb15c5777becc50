#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace korva::forms {

// The marker lines of statements shown in searchable grids: a search puts its WHERE clause
// between them, a sort puts its ORDER BY after the second.
inline constexpr auto kWhereMarker = "/* Clausula WHERE */";
inline constexpr auto kOrderByMarker = "/* Clausula ORDER BY */";

// A name as an SQL identifier in double quotes, embedded quotes doubled.
QString quotedIdentifier(const QString& name);

// The statement lines re-sorted by one field: everything from the last ORDER BY marker on is
// replaced (a statement without markers first gets the WHERE marker), then the marker and
// "ORDER BY" with the quoted field name are appended.
QStringList withOrderBy(QStringList lines, const QString& fieldName);

// The statement lines with `clause` as the only line between the WHERE and ORDER BY markers.
QStringList withWhereClause(QStringList lines, const QString& clause);

// How a search compares letters: upper-cased, lower-cased or unchanged.
enum class SearchCase { Upper, Lower, Exact };

// The search operators offered by the lookup dialogs, in their order.
QStringList searchOperators();

// One search condition: "WHERE <column expression> <operator> :pesquisa" and the value bound to
// :pesquisa (the trimmed word, cased and wrapped in '%' for the LIKE operators).
struct SearchClause {
    QString sql;
    QString value;
};
inline constexpr auto kSearchParameter = "pesquisa";

// nullopt for an operator that is not one of searchOperators(). Columns compared by letters or
// with LIKE are read as text.
std::optional<SearchClause> searchClause(const QString& column, const QString& searchOperator,
                                         const QString& word, SearchCase letterCase);

} // namespace korva::forms
