#pragma once

#include <QDialog>

namespace korva::entry_list {

// The production entry list, the module's first screen.
class TF_PesagemDesossa : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesagemDesossa(QWidget* parent = nullptr);
};

} // namespace korva::entry_list
