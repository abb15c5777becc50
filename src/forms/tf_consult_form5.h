#pragma once

#include "forms/tf_single_form5.h"

class QPrinter;
class QTableView;

namespace korva::forms {

class CachedQuery;

// The base of consultation screens with a grid: search, detail and print buttons, and sorting
// the grid by a clicked column title.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;

    // The print set-up of the consultation (page numbers): shows the dialog; false when cancelled.
    bool PrintDialog1(QWidget* parent = nullptr);
    QPrinter* printer() const { return m_printer.get(); }

    // Sorts the query by the field, replacing a previous sort, and reopens it; the hourglass
    // cursor shows meanwhile.
    static void CliqueTitulo(CachedQuery* query, const QString& fieldName);
    // The same for a grid's column title.
    static void CliqueTitulo(QTableView* grid, int column);

    // Runs the exit handling of the focused control (derived forms call it before searching);
    // false when that control refused its value.
    virtual bool B_LocalizaClick();

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace korva::forms
