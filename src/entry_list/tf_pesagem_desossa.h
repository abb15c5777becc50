#pragma once

#include "entry_list/production_entry_list.h"
#include "forms/tf_consult_form5.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QKeyEvent;
class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QStandardItem;
class QStandardItemModel;
class QTreeView;
class QWidget;

namespace korva::control {
class TF_ControleParadaProducao;
}

namespace korva::entry_list {

// The production entry list, the module's first screen ("Entrada Produção"). The station reads
// the list through list() (see ProductionEntryList). The consultation base gives it "&Localizar",
// "&Imprime" and "&Sair"; its "&Detalhes" button is the list's "I&niciar".
class TF_PesagemDesossa : public forms::TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_PesagemDesossa(QWidget* parent = nullptr);
    ~TF_PesagemDesossa() override;

    ProductionEntryList& list() { return m_list; }
    const ProductionEntryList& list() const { return m_list; }

    // Header
    QComboBox* cmbLinha = nullptr;
    QLabel* lblTerminal = nullptr;
    QLabel* lblAliasTerminal = nullptr;
    QLabel* lblProcesso = nullptr;
    QComboBox* cmbProcesso = nullptr;
    QLabel* lblData = nullptr;
    QDateEdit* AdrockDateTimeEdit1 = nullptr;
    QWidget* pnlSituacao = nullptr;
    QCheckBox* chkProgramada = nullptr;
    QCheckBox* chkAtiva = nullptr;
    QCheckBox* chkDesativada = nullptr;
    // Toolbar (b_detalhe, B_Sair, B_Localiza and b_imprime come from the base)
    QToolButton* btnParar = nullptr;
    QToolButton* B_Encerra = nullptr;
    QToolButton* B_EncerrarOP = nullptr;
    // Grid, footer and observation
    QTreeView* cxGrid1 = nullptr;
    QFrame* pnlFooter = nullptr;
    QLabel* lblTotalProgramada = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QWidget* pnlHeader = nullptr;

    // ColGrupo holds the group captions of a grouped list (and nothing else); it is shown only then.
    enum Column { ColGrupo, ColOP, ColDescricaoOP, ColProcedencia, ColProduto, ColDescricao, ColProgramada, ColRealizada,
                  ColUnd, ColPlaca, ColSituacaoTabela, ColSituacaoOP, ColSituacao, ColDataAbate, ColDescQuebra,
                  ColumnCount };

    void FormShow();
    bool B_LocalizaClick() override;
    void b_detalheClick();
    void B_EncerraClick();
    void B_EncerrarOPClick();
    void btnPararClick();
    void b_imprimeClick();
    void AdrockDateTimeEdit1Exit();
    void Q_LinhaAfterScroll();
    void Q_PesagemDesossaAfterOpen();
    void Q_PesagemDesossaAfterScroll();

    bool isColumnVisible(Column column) const;
    // The grid row of the order (first column); invalid when it is not listed.
    QModelIndex indexOfOrder(double idOrdemProducao) const;
    // Moves the grid (and the list) to the order's row, when it is listed.
    void selectOrder(double idOrdemProducao);
    bool isGrouped() const { return m_grouped; }
    // The colours of a grid cell for a row of the list (selected or not).
    struct CellColours { QColor font; QColor background; };
    static CellColours cellColours(const Row& row, bool selected, bool yieldControl);

    // Seams for what this screen opens modally; tests replace them. Each returns when its
    // dialog is closed.
    std::function<void(TF_PesagemDesossa&)> openStation;           // the weighing station
    std::function<bool()> askRelease;                               // supervisor release
    std::function<void(TF_PesagemDesossa&)> openReport;            // weighing report

    control::TF_ControleParadaProducao* paradaProducao() const { return m_parada.get(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setToolButtonVisible(QToolButton* button, bool visible);
    void buildHeader();
    void buildToolbar();
    void buildGrid();
    void fillGrid();
    QStandardItem* groupRow();
    void setColumnVisible(Column column, bool visible);
    void placeFooter();
    void fitColumns();
    void keepColumnOrder();
    static QDate typedDate(const QString& text);
    void showDateText(const QString& text);
    bool typeIntoDate(const QKeyEvent* key);
    bool commitTypedDate();
    void layoutHeader();
    ProductionEntryList::Filter filter() const;
    int rowIndexOf(const QModelIndex& index) const;

    ProductionEntryList m_list;
    QStandardItemModel* m_model = nullptr;
    QHash<QToolButton*, QAction*> m_toolActions;
    std::unique_ptr<control::TF_ControleParadaProducao> m_parada;
    bool m_shown = false;
    bool m_grouped = false;
    bool m_filling = false;
    bool m_fitting = false;
    QString m_typedDate; // digits and slashes typed into the date since it was entered
    bool m_paradaAtiva = false; // "&Parar" shown: the company records production stops
};

} // namespace korva::entry_list
