/*
 * Lays the search, detail and print buttons on a grid screen, keeps one printer for its print
 * dialog and reopens a query sorted by a chosen field. A click on a column title enters through
 * the grid version of CliqueTitulo, which finds the query behind the grid and passes the field's
 * name to the other version. Only the search button is connected here, to B_LocalizaClick.
 */
#include "forms/tf_consult_form5.h"

#include "forms/cached_query.h"
#include "forms/exit_handling.h"
#include "forms/sql_clauses.h"
#include "services/exception_handler.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>
#include <QToolButton>

namespace korva::forms {
namespace {

// The destructor puts the cursor back, so it also returns to normal when Open throws.
class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent)
{
    B_Localiza = insertToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                  QStringLiteral("Localiza um registro"));
    b_detalhe = insertToolButton(QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                 QStringLiteral("Exibir detalhes do item selecionado"));
    b_imprime = insertToolButton(QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                 QStringLiteral("Imprimir os dados da consulta"));
    services::connectGuarded(B_Localiza, &QToolButton::clicked, this, [this] { B_LocalizaClick(); });
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

bool TF_Consult_Form5::PrintDialog1(QWidget* parent)
{
    // The printer is made at the first call and kept for later dialogs; until then printer()
    // returns null.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    QPrintDialog dialog(m_printer.get(), parent ? parent : this);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

void TF_Consult_Form5::CliqueTitulo(CachedQuery* query, const QString& fieldName)
{
    HourglassCursor cursor;
    query->SQL = withOrderBy(query->SQL, fieldName);
    query->Open();
}

void TF_Consult_Form5::CliqueTitulo(QTableView* grid, int column)
{
    auto* query = qobject_cast<CachedQuery*>(grid->model());
    // A grid whose model is missing or no CachedQuery gives null here. With three fields, columns
    // 0 to 2 pass and 3 is ignored.
    if (!query || column < 0 || column >= query->fieldCount())
        return;
    CliqueTitulo(query, query->fieldNames().at(column));
}

bool TF_Consult_Form5::B_LocalizaClick() { return runExitHandling(QApplication::focusWidget()); }

} // namespace korva::forms
