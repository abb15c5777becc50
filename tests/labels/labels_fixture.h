/*
 * Prepares a demo plant database for label tests, fills it with print layouts and moves raw file
 * bytes for them. A LabelsDatabase has to be alive first: it opens two named sessions, and the
 * static helpers and storeLayout() find the administrator's by name, not through an object.
 * storeLayout() then turns nested Record and Field values into rows of three tables, parent before
 * child. The two file helpers need no database.
 */
#pragma once

#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "test_database.h"

#include <QFile>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace korva::test {

// A test class's copy of the demo plant: the operator's session bound as "Data_Base" (company 1)
// and the administrator's session, which stores the layouts a test prints.
class LabelsDatabase {
public:
    // Both names are fixed, so two fixtures alive at once would compete for the same connections.
    static constexpr auto kOperatorConnection = "labels-operator";
    static constexpr auto kAdminConnection = "labels-admin";

    LabelsDatabase()
    {
        db::bindDatabase(QString::fromLatin1(db::kDataBase),
                         m_database.connectOperator(QString::fromLatin1(kOperatorConnection)));
        m_database.connectAdmin(QString::fromLatin1(kAdminConnection));
        // Names no connection, so it has to follow the binding above.
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    // Runs before m_database is destroyed, so the binding and both sessions are gone by the time
    // the database copy itself goes.
    ~LabelsDatabase()
    {
        db::unbindDatabase(QString::fromLatin1(db::kDataBase));
        db::closeConnection(QString::fromLatin1(kOperatorConnection));
        db::closeConnection(QString::fromLatin1(kAdminConnection));
    }
    // A copy would unbind and close the same named connections a second time.
    LabelsDatabase(const LabelsDatabase&) = delete;
    LabelsDatabase& operator=(const LabelsDatabase&) = delete;

    const TestDatabase& database() const { return m_database; }

    // Looks the session up in Qt's connection registry, so it yields an invalid handle when no
    // fixture has registered that name.
    static QSqlDatabase admin() { return QSqlDatabase::database(QString::fromLatin1(kAdminConnection)); }
    static void exec(const QString& sql) { db::Query(admin(), sql).exec(); }

private:
    TestDatabase m_database;
};

// One field of a stored layout.
struct Field {
    QString tipo;     // "V" column, "U" hex column, anything else fixed text
    QString conteudo; // the text or the column's name
    QString formato = {};
    int tamanho = 0; // 0: none
    int eliminaEspacoVazio = 0;
};

// `ordem` must be unique within a layout, because storeLayout() builds the record's key from it.
struct Record {
    int ordem = 1;
    int fixo = 0;
    QList<Field> fields;
};

// Stores a layout of the field-list kind (or of the template kind with `novoLayout`) through the
// administrator's session, replacing one of the same id.
inline void storeLayout(double id, const QString& sql, const QList<Record>& records, int ativo = 1,
                        int novoLayout = 0, const QString& template203 = {})
{
    const QSqlDatabase admin = LabelsDatabase::admin();
    // Record and field ids are derived from `id`, so storing a layout again relies on its old
    // child rows going with this parent row.
    db::Query(admin, QStringLiteral("DELETE FROM korva_ven.layout_exp WHERE id_layout_exp = :id")).bind("id", id).exec();
    db::Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao, ativo, novo_layout, sql, "
                                    "layout_etiqueta) VALUES (:id, :descricao, :ativo, :novo, :sql, :zpl)"))
        .bind("id", id)
        .bind("descricao", QStringLiteral("Layout %1").arg(id))
        .bind("ativo", ativo)
        .bind("novo", novoLayout)
        .bind("sql", sql)
        .bind("zpl", template203.isNull() ? QVariant() : QVariant(template203))
        .exec();
    // Field ids run on across all records of the layout: layout 7 starts at 7001, and more than
    // 1000 fields would run into layout 8's ids. A fraction in `id` is cut off, so layouts need
    // distinct whole numbers.
    int fieldId = int(id) * 1000;
    for (const Record& record : records) {
        // Layout 7 with ordem 2 gives 702; an ordem of 101 would give 801, the key of layout 8's
        // first record.
        const int recordId = int(id) * 100 + record.ordem;
        db::Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp_registro (id_layout_exp_registro, id_layout_exp, "
                                        "ordem, fixo) VALUES (:r, :id, :ordem, :fixo)"))
            .bind("r", recordId)
            .bind("id", id)
            .bind("ordem", record.ordem)
            .bind("fixo", record.fixo)
            .exec();
        // Position restarts at 1 in each record, unlike fieldId, and follows the order of the
        // list.
        int ordem = 0;
        for (const Field& field : record.fields) {
            ++ordem;
            db::Query(admin, QStringLiteral("INSERT INTO korva_ven.layout_exp_campo (id_layout_exp_campo, "
                                            "id_layout_exp_registro, ordem, nome, tipo, conteudo, formato, tamanho, "
                                            "elimina_espaco_vazio) VALUES (:c, :r, :ordem, :nome, :tipo, :conteudo, "
                                            ":formato, :tamanho, :elimina)"))
                .bind("c", ++fieldId)
                .bind("r", recordId)
                .bind("ordem", ordem)
                .bind("nome", QStringLiteral("CAMPO%1").arg(ordem))
                .bind("tipo", field.tipo)
                .bind("conteudo", field.conteudo)
                .bind("formato", field.formato.isEmpty() ? QVariant() : QVariant(field.formato))
                .bind("tamanho", field.tamanho == 0 ? QVariant() : QVariant(field.tamanho))
                .bind("elimina", field.eliminaEspacoVazio)
                .exec();
        }
    }
}

// An unreadable or missing file gives the same empty result as an empty one, so a test that
// expects no content can't tell them apart.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces earlier content. A failed open, such as for a directory that doesn't exist, writes
// nothing and isn't reported to the caller.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace korva::test
