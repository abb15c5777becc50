#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>
#include <optional>

namespace korva::services {

// Small services every screen asks of the database server. Each runs one statement on the
// named database ("Data_Base" unless said otherwise) and raises the server's error unchanged
// unless stated.

QDateTime Get_DataHoraServidor();
QString Get_Usuario();
int Get_EmpresaAtual();
// Upper-case company name; "<Todas>" for codes <= 0 (no query); empty for an unknown code.
QString Get_NomeEmpresa(double codigoEmpresa);
// The current company's logo, or nullopt on any failure.
std::optional<QImage> Get_Logotipo();
// Value of column in the first row of table whose keyColumn equals key (always bound), with an
// optional extra condition of constants; null when no row. Table, columns and condition are
// code constants of the caller.
QVariant Get_Valor(const QString& table, const QString& column, const QString& keyColumn,
                   const QString& condition, const QVariant& key);
QVariant Get_ConfigKorva(const QString& column);
// Next value of a sequence; any failure becomes "Sequence <name> não existe!".
double Get_Sequencia(const QString& sequence);

// The temporary IN-list table. Values of an unsupported type raise "Tipo de dado inválido!".
void InsereClausulaIn(qint32 chave, const QVariant& valor);
void ExcluiClausulaIn(qint32 chave);

void AtualizaDataUtilizacaoLayout(const QString& databaseName, double idLayout);

// The connection parameter lines the host left on the server ("KEY=value", one per line, each
// ended by a line break), consumed: a second call finds none.
QString SincronizaParametrosConexao();

// The workstation's name for the station tables, upper case.
QString Get_NomeEstacao();
QString Get_PastaTemp();

} // namespace korva::services
