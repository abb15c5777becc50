#pragma once

namespace korva::entry_list {

class TF_PesagemDesossa;

// Opens the weighing station for the list's current order, modally, and returns when it closes.
void abrirEstacao(TF_PesagemDesossa& list);

} // namespace korva::entry_list
