#pragma once

#include <QDateTime>

namespace korva::forms {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
} // namespace korva::forms
namespace korva::entry_list {
class TF_PesagemDesossa;
}
namespace korva::services {
class TF_Erro;
}

namespace korva::host {

class TDataModule_Library;

// The library-wide objects, in the order they are created when the library loads.
extern forms::TF_PesquisaGlobal* F_PesquisaGlobal;
extern forms::TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern forms::TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern forms::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
extern services::TF_Erro* F_Erro;
extern TDataModule_Library* DataModule_Library;
// The production entry list while it exists.
extern entry_list::TF_PesagemDesossa* F_PesagemDesossa;

// The library's lifetime, behind the three exports. A QApplication must exist.
void LibraryLoad();    // creates the library-wide objects once
bool isLibraryLoaded();
void DBSync(qint32 handle);
void Ex_F_PesagemDesossa(bool modal);
void LibExit();

// Whether the workstation clock lies within three hours (0.125 day) of the server's, limits
// included.
bool clockWithinWindow(const QDateTime& server, const QDateTime& local);
inline constexpr auto kClockWarning = "Data/hora do servidor é muito diferente do computador local.";

} // namespace korva::host
