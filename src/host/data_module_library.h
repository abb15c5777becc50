#pragma once

#include "services/language_dispatcher.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace korva::host {

// The library's one database connection, known to every query as "Data_Base". It either adopts
// the host's session (DBSync) or, for deployments without a host, opens a connection of its own.
class LibraryDatabase {
public:
    QString databaseName() const { return QStringLiteral("Data_Base"); }

    // Connection parameters: "KEY=value" lines.
    QStringList params() const { return m_params; }
    void setParams(const QStringList& params);
    QString paramValue(const QString& key) const;

    // Binds the library to the host's open session; throws DbError when the handle names no open
    // session of this process, or a connection whose server session is another one.
    void adopt(qint32 handle);
    void release();     // unbinds; the host's connection stays open
    bool isBound() const;
    QSqlDatabase connection() const { return m_connection; }

    // The company named by the parameters (DEFAULT COMPANY), 1 when they name none.
    double defaultCompany() const;

private:
    // What the host set on its session at login, set again on a session opened after a loss.
    void restoreHostSession(const QSqlDatabase& connection) const;

    QStringList m_params;
    QSqlDatabase m_connection;
};

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* parent = nullptr);
    ~TDataModule_Library() override;

    LibraryDatabase Database1;
    services::LanguageDispatcher siLangDispatcher_Main;

    // Loads the translation of Qt's own texts from the host executable's folder, when present.
    void DataModuleCreate();
    bool componentTranslationActive() const { return m_componentTranslator != nullptr; }

    // Makes the company current in the server session.
    void SetEmpresa(double codigo);

    // Opens a connection of the library's own (no host) from the URL and the user's password,
    // then prepares the session (Database1AfterConnect). Throws DbError; nothing stays bound then.
    void openOwnConnection(const QString& url, const QString& password);
    void Database1AfterConnect();
    void closeOwnConnection();

    // Name of the file, in the host executable's folder, that translates Qt's own texts.
    static constexpr auto kComponentTranslationFile = "traducao_componentes.qm";

private:
    std::unique_ptr<QTranslator> m_componentTranslator;
    QString m_ownConnectionName;
};

} // namespace korva::host
