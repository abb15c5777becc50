/*
 * Keeps a query's result in memory as an editable table model and writes the changes back only on
 * request. Open loads the rows; Insert and Edit fill a separate buffer for one record, and Post
 * moves it into the rows and marks what changed. ApplyUpdates turns those marks into SQL, and
 * CommitUpdates then accepts the rows as the new base, while CancelUpdates returns to the last
 * accepted copy. The record state and the current row decide which of these calls act, and
 * m_current is -1 when there is no row.
 */
#include "forms/cached_query.h"

#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "forms/sql_clauses.h"

#include <QSqlRecord>

namespace korva::forms {

CachedQuery::CachedQuery(QObject* parent)
    : QAbstractTableModel(parent), m_databaseName(QString::fromLatin1(db::kDataBase))
{
}

void CachedQuery::bind(const QString& name, const QVariant& value)
{
    // Names are stored with their colon, so "ID" and ":ID" are one binding, and binding it again
    // replaces the value.
    const QString key = name.startsWith(u':') ? name : u':' + name;
    for (auto& binding : m_bindings) {
        if (binding.first == key) {
            binding.second = value;
            return;
        }
    }
    m_bindings.append({key, value});
}

QSqlDatabase CachedQuery::connection() const { return db::database(m_databaseName); }

void CachedQuery::setUpdateTable(const QString& table, const QStringList& keyFields)
{
    m_updateTable = table;
    m_keyFields = keyFields;
}

QVariant CachedQuery::boundValue(const QString& name) const
{
    const QString key = name.startsWith(u':') ? name : u':' + name;
    for (const auto& [bound, value] : m_bindings)
        if (bound == key)
            return value;
    return {};
}

// The rows are read completely before the previous ones go, so a statement the server refuses
// leaves the query as it was.
void CachedQuery::Open()
{
    const QString sql = statement();
    db::Query query(connection(), sql);
    // Bindings the statement does not mention are skipped, so they can stay in place while its
    // text changes.
    for (const auto& [name, value] : std::as_const(m_bindings))
        if (sql.contains(name))
            query.bind(name, value);
    query.exec();
    QStringList fields;
    // The columns come from the record, not from the rows, so an empty result still has its
    // fields.
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    QList<Row> rows;
    while (query.next()) {
        Row row;
        for (int i = 0; i < record.count(); ++i)
            row.original << query.value(i);
        row.current = row.original;
        rows << row;
    }
    beginResetModel();
    // Also sets the state to closed, which is why the new contents and the state are assigned
    // after it.
    clear();
    m_fields = fields;
    m_rows = rows;
    m_committedRows = m_rows;
    m_open = true;
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    endResetModel();
}

// Bindings, update table and key fields are kept, so the query can be opened again without setting
// them up anew.
void CachedQuery::Close()
{
    beginResetModel();
    clear();
    endResetModel();
}

void CachedQuery::clear()
{
    m_open = false;
    m_fields.clear();
    m_rows.clear();
    m_deleted.clear();
    m_committedRows.clear();
    m_buffer.clear();
    m_current = -1;
    m_state = State::Closed;
}

void CachedQuery::setRecNo(int row)
{
    // Moving away posts the record being edited. This happens even when the row asked for is out
    // of range and the cursor then does not move there.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    if (row >= 0 && row < m_rows.size())
        m_current = row;
}

int CachedQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant CachedQuery::FieldByName(const QString& name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw db::DbError(QStringLiteral("Campo não encontrado: %1").arg(name));
    // While editing, the buffer is what callers see; the row itself still holds the last posted
    // values.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(index);
    return m_current >= 0 ? m_rows.at(m_current).current.value(index) : QVariant();
}

void CachedQuery::setFieldValue(const QString& name, const QVariant& value)
{
    requireEditing("setFieldValue");
    const int index = fieldIndex(name);
    if (index < 0)
        throw db::DbError(QStringLiteral("Campo não encontrado: %1").arg(name));
    m_buffer[index] = value;
}

void CachedQuery::requireEditing(const char* operation) const
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw db::DbError(QStringLiteral("%1: o registro não está em edição")
                              .arg(QString::fromLatin1(operation)));
}

void CachedQuery::Insert()
{
    if (!m_open)
        throw db::DbError(QStringLiteral("Insert: a consulta está fechada"));
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    // One null per field. The current row does not move until Post, so cancelling an insert
    // returns to where the cursor was.
    m_buffer = QVariantList(m_fields.size());
    m_state = State::Insert;
}

void CachedQuery::Edit()
{
    // A second Edit must not reload the buffer, or the values entered so far would be lost.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw db::DbError(QStringLiteral("Edit: não há registro corrente"));
    m_buffer = m_rows.at(m_current).current;
    m_state = State::Edit;
}

void CachedQuery::Post()
{
    if (m_state == State::Insert) {
        Row row;
        // A new row has no old values, so its original is all null.
        row.original = QVariantList(m_fields.size());
        row.current = m_buffer;
        row.status = RowStatus::Inserted;
        const int at = int(m_rows.size());
        beginInsertRows({}, at, at);
        m_rows << row;
        endInsertRows();
        m_current = at;
    } else if (m_state == State::Edit) {
        Row& row = m_rows[m_current];
        // Posting without a change leaves the status alone, and no UPDATE is sent for the row.
        if (row.current != m_buffer) {
            row.current = m_buffer;
            // An inserted row stays Inserted when edited again: the table does not have it yet,
            // and it needs an INSERT with its latest values.
            if (row.status == RowStatus::Unchanged)
                row.status = RowStatus::Modified;
            Q_EMIT dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
        }
    } else {
        return;
    }
    m_buffer.clear();
    m_state = State::Browse;
}

void CachedQuery::Cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    m_state = State::Browse;
}

void CachedQuery::Delete()
{
    // Deleting a record that is still being inserted only drops the buffer; the current row
    // underneath is not touched.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (m_current < 0)
        throw db::DbError(QStringLiteral("Delete: não há registro corrente"));
    beginRemoveRows({}, m_current, m_current);
    const Row row = m_rows.takeAt(m_current);
    endRemoveRows();
    // A row that was never written needs no DELETE.
    if (row.status != RowStatus::Inserted)
        m_deleted << row;
    // The cursor stays on the row that moves up, or steps back at the end: removing the last of 3
    // rows at index 2 gives min(2, 1) = 1, and removing the only row gives -1.
    m_current = std::min(m_current, int(m_rows.size()) - 1);
}

bool CachedQuery::UpdatesPending() const
{
    if (!m_deleted.isEmpty())
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row& row) { return row.status != RowStatus::Unchanged; });
}

QString CachedQuery::keyCondition() const
{
    QStringList parts;
    // Key fields ID and SEQ give id = :k0 AND seq = :k1, each name quoted. bindKeys must follow
    // the same numbering.
    for (int i = 0; i < m_keyFields.size(); ++i)
        parts << quotedIdentifier(m_keyFields.at(i).toLower()) + QStringLiteral(" = :k%1").arg(i);
    return parts.join(QStringLiteral(" AND "));
}

void CachedQuery::bindKeys(db::Query& query, const Row& row) const
{
    // Uses the original values, so a row whose key was edited is still found under its old key.
    for (int i = 0; i < m_keyFields.size(); ++i)
        query.bind(QStringLiteral(":k%1").arg(i), row.original.value(fieldIndex(m_keyFields.at(i))));
}

void CachedQuery::applyDelete(const Row& row)
{
    db::Query query(connection(), QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_updateTable, keyCondition()));
    bindKeys(query, row);
    query.exec();
}

void CachedQuery::applyUpdate(const Row& row)
{
    // Sets every field, changed or not, so each column of the result must exist in the update
    // table. The :v names keep the new values apart from the :k names of the keys.
    QStringList assignments;
    for (int i = 0; i < m_fields.size(); ++i)
        assignments << quotedIdentifier(m_fields.at(i)) + QStringLiteral(" = :v%1").arg(i);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(m_updateTable, assignments.join(QStringLiteral(", ")), keyCondition());
    db::Query query(connection(), sql);
    for (int i = 0; i < m_fields.size(); ++i)
        query.bind(QStringLiteral(":v%1").arg(i), row.current.at(i));
    bindKeys(query, row);
    query.exec();
}

void CachedQuery::applyInsert(const Row& row)
{
    QStringList columns;
    QStringList values;
    // Fields left empty are sent as explicit nulls, so a column default in the table does not take
    // effect for them.
    for (int i = 0; i < m_fields.size(); ++i) {
        columns << quotedIdentifier(m_fields.at(i));
        values << QStringLiteral(":v%1").arg(i);
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(m_updateTable, columns.join(QStringLiteral(", ")),
                                 values.join(QStringLiteral(", ")));
    db::Query query(connection(), sql);
    for (int i = 0; i < m_fields.size(); ++i)
        query.bind(QStringLiteral(":v%1").arg(i), row.current.at(i));
    query.exec();
}

void CachedQuery::ApplyUpdates()
{
    if (m_updateTable.isEmpty())
        throw db::DbError(QStringLiteral("ApplyUpdates: consulta sem tabela de atualização"));
    // Deletes go first so that an inserted or changed row can take over a key they free. Only
    // posted rows are sent, so a record still in edit has to be posted before. The marks stay as
    // they are until CommitUpdates, which lets the same changes be sent again after a rollback.
    for (const Row& row : std::as_const(m_deleted))
        applyDelete(row);
    for (const Row& row : std::as_const(m_rows)) {
        if (row.status == RowStatus::Modified)
            applyUpdate(row);
        else if (row.status == RowStatus::Inserted)
            applyInsert(row);
    }
}

void CachedQuery::CommitUpdates()
{
    for (Row& row : m_rows) {
        // From here on the new key values find the row in the next update or delete.
        row.original = row.current;
        row.status = RowStatus::Unchanged;
    }
    m_deleted.clear();
    m_committedRows = m_rows;
}

void CachedQuery::CancelUpdates()
{
    beginResetModel();
    m_buffer.clear();
    if (m_open)
        m_state = State::Browse;
    // Brings back deleted rows and drops inserted ones in a single step.
    m_rows = m_committedRows;
    m_deleted.clear();
    // The restored list may be shorter: index 4 with 3 rows becomes 2, and -1 becomes 0 when rows
    // come back.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(m_current, 0, int(m_rows.size()) - 1);
    endResetModel();
}

db::RecordSource::FieldState CachedQuery::fieldState(int index) const
{
    FieldState field;
    // During an insert the cursor still points at another row, whose value must not pass for the
    // new record's old one.
    if (m_current >= 0 && m_state != State::Insert)
        field.oldValue = m_rows.at(m_current).original.value(index);
    if (m_state == State::Edit || m_state == State::Insert)
        field.newValue = m_buffer.value(index);
    else if (m_current >= 0)
        field.newValue = m_rows.at(m_current).current.value(index);
    return field;
}

int CachedQuery::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent always gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CachedQuery::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant CachedQuery::data(const QModelIndex& index, int role) const
{
    // Views show posted values only; the edit buffer appears in them after Post.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return m_rows.value(index.row()).current.value(index.column());
}

QVariant CachedQuery::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace korva::forms
