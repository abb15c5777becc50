#pragma once

#include "services/form_dialog.h"
#include <QList>
#include <QPair>
#include <QVariant>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace korva::forms {

class CachedQuery;

// pgSingle shows only the grid; pgWordSearch adds the search panel.
enum class pgStyle { pgSingle, pgWordSearch };

// The lookup dialog ("Pesquisa "): the rows of the caller's statement in a grid, narrowed by a
// typed word on a chosen column, sorted by a clicked title; returns a column of the chosen row.
class TF_PesquisaGlobal5 : public services::FormDialog {
    Q_OBJECT
public:
    using Parameters = QList<QPair<QString, QVariant>>;

    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // The value of column ResultField (1-based) of the chosen row; null when cancelled. Every
    // value of SQL from the operator or from data is a named parameter handed over in `params`.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString& OrderField, const Parameters& params = {});

    QWidget* Panel_Pesquisa = nullptr;
    QLineEdit* Word_Search = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QTableView* DBGrid1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Localizar = nullptr;
    CachedQuery* Query1 = nullptr;

    // Narrows the rows by the typed word; one row left chooses it at once.
    void B_LocalizarClick();
    void CliqueTitulo(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildSearchPanel();
    bool previewKey(QKeyEvent* event);
    void reopen();
    void hideRowId();
    pgStyle m_style = pgStyle::pgSingle;
};

} // namespace korva::forms
