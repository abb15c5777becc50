#include "entry_list/tf_pesagem_desossa.h"

namespace korva::entry_list {

TF_PesagemDesossa::TF_PesagemDesossa(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesagemDesossa"));
    setWindowTitle(QStringLiteral("Entrada Produção"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1024, 700);
}

} // namespace korva::entry_list
