#pragma once

#include "db/record_source.h"

#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantList>

namespace korva::db {
class Query;
}

namespace korva::forms {

// A screen's query: the rows of a statement held in memory, shown by grids (item model) and
// edited record by record. Changes stay cached until ApplyUpdates writes them to the update
// table inside the caller's transaction; CommitUpdates then forgets them, CancelUpdates undoes
// them. Throws db::DbError when the server refuses a statement.
class CachedQuery : public QAbstractTableModel, public db::RecordSource {
    Q_OBJECT
public:
    explicit CachedQuery(QObject* parent = nullptr);

    // Statement lines (with the marker lines of searchable grids) and their named values.
    QStringList SQL;
    void setStatement(const QString& sql) { SQL = sql.split(u'\n'); }
    QString statement() const { return SQL.join(u'\n'); }
    void bind(const QString& name, const QVariant& value);
    QVariant boundValue(const QString& name) const; // null when not bound
    void setDatabaseName(const QString& name) { m_databaseName = name; }
    QSqlDatabase connection() const;

    // Where changes go: a table name and its key columns, constants of the screen's code.
    void setUpdateTable(const QString& table, const QStringList& keyFields);

    // Runs the statement; when the server refuses it the rows stay as they were.
    void Open();
    void Close();
    bool Active() const { return m_open; }

    int RecordCount() const { return int(m_rows.size()); }
    int RecNo() const { return m_current; } // 0-based; -1 when empty
    void setRecNo(int row);
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString& name) const; // case-insensitive; -1 when absent
    QVariant FieldByName(const QString& name) const;
    void setFieldValue(const QString& name, const QVariant& value);

    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool UpdatesPending() const;
    void ApplyUpdates();
    void CommitUpdates();
    void CancelUpdates();

    // RecordSource
    State state() const override { return m_state; }
    bool isEmpty() const override { return m_rows.isEmpty(); }
    int fieldCount() const override { return int(m_fields.size()); }
    FieldState fieldState(int index) const override;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    enum class RowStatus { Unchanged, Modified, Inserted };
    struct Row {
        QVariantList original;
        QVariantList current;
        RowStatus status = RowStatus::Unchanged;
    };

    void requireEditing(const char* operation) const;
    void applyDelete(const Row& row);
    void applyUpdate(const Row& row);
    void applyInsert(const Row& row);
    void bindKeys(db::Query& query, const Row& row) const;
    void clear();
    QString keyCondition() const;

    QString m_databaseName;
    QList<QPair<QString, QVariant>> m_bindings;
    QString m_updateTable;
    QStringList m_keyFields;
    bool m_open = false;
    QStringList m_fields;
    QList<Row> m_rows;
    QList<Row> m_deleted;
    QList<Row> m_committedRows; // the rows as the server has them, for CancelUpdates
    int m_current = -1;
    State m_state = State::Closed;
    QVariantList m_buffer; // the record being edited or inserted
};

} // namespace korva::forms
