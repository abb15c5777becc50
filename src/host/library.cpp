/*
 * Creates, connects and frees the library-wide objects behind the exported calls. DBSync and
 * Ex_F_PesagemDesossa both start with LibraryLoad, which does nothing once the objects exist, so
 * either may come first. DBSync then ties the database to the host's session and takes the
 * parameters and language from it. LibExit undoes the loading, and a later call builds everything
 * again.
 */
#include "host/library.h"

#include "control/tf_processar_contabilizacao_inconsistencia.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "forms/search_dialogs.h"
#include "host/data_module_library.h"
#include "services/cold_room_style.h"
#include "services/exception_handler.h"
#include "services/library_operator_interaction.h"
#include "services/server_utilities.h"
#include "services/tf_erro.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"

namespace korva::host {

using namespace korva::services;

forms::TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
forms::TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
forms::TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
forms::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
TF_Erro* F_Erro = nullptr;
TDataModule_Library* DataModule_Library = nullptr;
entry_list::TF_PesagemDesossa* F_PesagemDesossa = nullptr;

namespace {

constexpr qint64 kClockWindowMs = 3 * 60 * 60 * 1000; // 0.125 day

template <typename T>
void freeGlobal(T*& reference)
{
    T* object = reference;
    // The global is cleared before the delete, so code that runs during destruction sees null and
    // not a dying object. A null reference passes through without effect.
    reference = nullptr;
    delete object;
}

int languageFromParams(const QString& value)
{
    bool ok = false;
    const int language = value.trimmed().toInt(&ok);
    // "2" gives language 2; an empty or non-numeric value gives 1.
    return ok ? language : 1;
}

// Errors of the online accounting posting: the inconsistency run instead of the error dialog. When
// the run itself fails, the posting's error is shown with the run's failure beside it.
void runAccountingInconsistencies(const QString& message)
{
    // Catching here keeps a failing run from throwing a second error out of the error handler that
    // called it.
    try {
        control::TF_ProcessarContabilizacaoInconsistencia::Executar(message);
    } catch (const std::exception& failure) {
        platform::Message shown;
        shown.kind = platform::MessageKind::ErrorDialog;
        shown.title = F_Erro->windowTitle();
        shown.text = TF_Erro::translateError(message);
        shown.technicalText = message + u'\n' + QString::fromUtf8(failure.what());
        platform::operatorInteraction().show(shown);
    }
}

} // namespace

// The data module pointer doubles as the loaded flag: LibraryLoad sets it and LibExit clears it.
bool isLibraryLoaded() { return DataModule_Library != nullptr; }

void LibraryLoad()
{
    if (isLibraryLoaded())
        return;
    F_PesquisaGlobal = new forms::TF_PesquisaGlobal;
    F_PesquisaGlobal2 = new forms::TF_PesquisaGlobal2;
    F_PesquisaGlobal5 = new forms::TF_PesquisaGlobal5;
    F_PesquisaGlobal5Report = new forms::TF_PesquisaGlobal5Report;
    F_Erro = new TF_Erro;
    F_Erro->setAccountingRunHook(runAccountingInconsistencies);
    DataModule_Library = new TDataModule_Library;
    platform::Formats::setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    installLibraryOperatorInteraction();
    services::applyColdRoomStyle();
}

void DBSync(qint32 handle)
{
    LibraryLoad();
    setApplicationExceptionHandler(
        [](QObject* sender, const QString& message) { F_Erro->Translate(sender, message); });

    LibraryDatabase& database = DataModule_Library->Database1;
    database.release();
    // Bound a first time only so that the parameters can be read through the session. If the
    // handle matches nothing, this throws and the library stays unbound.
    database.adopt(handle);
    const QString lines = SincronizaParametrosConexao();

    // The parameter list is replaced only while unbound, as the original component requires.
    database.release();
    database.setParams(lines.split(u'\n', Qt::SkipEmptyParts));
    database.adopt(handle);

    // Read after setParams, so the language comes from the new list and not from the built-in
    // defaults.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(
        languageFromParams(database.paramValue(QStringLiteral("LANGUAGE"))));
}

bool clockWithinWindow(const QDateTime& server, const QDateTime& local)
{
    const qint64 difference = server.msecsTo(local);
    // With the server at 12:00, a local time of 15:00 differs by 10,800,000 ms and passes; one
    // millisecond more fails. A local clock that is behind gives a negative difference, hence the
    // two limits.
    return difference >= -kClockWindowMs && difference <= kClockWindowMs;
}

void Ex_F_PesagemDesossa(bool modal)
{
    LibraryLoad();
    if (F_PesagemDesossa) {
        // A modeless list from an earlier call: bring it forward rather than stacking another.
        F_PesagemDesossa->raise();
        F_PesagemDesossa->activateWindow();
        if (!modal)
            return;
        // A modal call cannot reuse the open modeless list, so that list is deleted and a new one
        // is built below.
        freeGlobal(F_PesagemDesossa);
    }
    F_PesagemDesossa = new entry_list::TF_PesagemDesossa;
    // Both clocks are read one after the other once the list is built, so the time spent building
    // it does not count as a difference.
    const QDateTime server = Get_DataHoraServidor();
    const QDateTime local = platform::workstationNow();
    // A modeless list skips the clock check and keeps its global pointer, which is how the next
    // call finds it.
    if (!modal) {
        F_PesagemDesossa->show();
        return;
    }
    if (clockWithinWindow(server, local))
        F_PesagemDesossa->exec();
    else
        platform::operatorInteraction().warning(QString::fromUtf8(kClockWarning));
    // Reached after the dialog closes and also after the warning, so a modal call leaves no list
    // behind.
    freeGlobal(F_PesagemDesossa);
}

void LibExit()
{
    freeGlobal(F_PesquisaGlobal);
    freeGlobal(F_PesquisaGlobal2);
    freeGlobal(F_PesquisaGlobal5);
    freeGlobal(F_PesquisaGlobal5Report);
    // The installed handler uses F_Erro, so it has to go before that object does.
    setApplicationExceptionHandler({});
    freeGlobal(F_Erro);
    freeGlobal(DataModule_Library);
    services::removeColdRoomStyle();
    // A modeless list belongs to the library's application object, which goes with the library.
    freeGlobal(F_PesagemDesossa);
}

} // namespace korva::host
