/*
 * Runs a modal search over a caller's SQL and returns one field of the chosen row. Open wraps and
 * runs the statement, sets the form up for the requested style and waits in exec. Meanwhile
 * B_LocalizarClick puts in a search clause and CliqueTitulo an order, both changing Query1->SQL
 * and reopening it, and both putting the previous statement back if that fails. Query1 feeds the
 * grid throughout, so Open reads the result before closing it.
 */
#include "forms/tf_pesquisa_global5.h"

#include "db/db_error.h"
#include "forms/cached_query.h"
#include "forms/key_preview.h"
#include "forms/sql_clauses.h"
#include "forms/tool_bar.h"
#include "services/exception_handler.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::forms {
namespace {

// Scoped because the search throws on bad input and failed statements; the destructor restores the
// cursor on those paths too.
class HourglassCursor {
public:
    HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
};

bool isRowId(const QString& name) { return name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0; }

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : services::FormDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar1 = buildToolBarStrip(this, layout).ToolBar1;
    B_OK = addSpeedButton(ToolBar1, QStringLiteral("B_OK"), QStringLiteral("&OK"), {}, 76);
    B_Cancela = addSpeedButton(ToolBar1, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), {}, 76);
    B_Localizar = addSpeedButton(ToolBar1, QStringLiteral("B_Localizar"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"), 76);
    buildSearchPanel();
    layout->addWidget(Panel_Pesquisa);

    Query1 = new CachedQuery(this);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setModel(Query1);
    layout->addWidget(DBGrid1, 1);

    services::connectGuarded(B_OK, &QToolButton::clicked, this, &QDialog::accept);
    services::connectGuarded(B_Cancela, &QToolButton::clicked, this, &QDialog::reject);
    services::connectGuarded(B_Localizar, &QToolButton::clicked, this, [this] { B_LocalizarClick(); });
    services::connectGuarded(DBGrid1, &QTableView::doubleClicked, this, &QDialog::accept);
    services::connectGuarded(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { services::runGuarded(this, [&] { CliqueTitulo(column); }); });
    services::connectGuarded(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localizar->setEnabled(!text.isEmpty()); });
    // textChanged comes only when the text changes, so the empty field at the start needs this
    // line to switch the button off.
    B_Localizar->setEnabled(false);
    new KeyPreview(this, [this](QKeyEvent* event) { return previewKey(event); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

void TF_PesquisaGlobal5::buildSearchPanel()
{
    Panel_Pesquisa = new QWidget(this);
    Panel_Pesquisa->setObjectName(QStringLiteral("Panel_Pesquisa"));
    auto* row = new QHBoxLayout(Panel_Pesquisa);
    Word_Search = new QLineEdit(Panel_Pesquisa);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel_Pesquisa);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel_Pesquisa);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(searchOperators());
    // The three radio buttons share one parent, which makes them exclusive in Qt. B_LocalizarClick
    // therefore tests two of them and takes the third case when both are off.
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel_Pesquisa);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMaiuscula->setChecked(true);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel_Pesquisa);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel_Pesquisa);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    for (QWidget* widget : {static_cast<QWidget*>(Word_Search), static_cast<QWidget*>(ComboBox1),
                            static_cast<QWidget*>(ComboBox2), static_cast<QWidget*>(RadioMaiuscula),
                            static_cast<QWidget*>(RadioMinuscula), static_cast<QWidget*>(RadioIdentico)})
        row->addWidget(widget);
}

// ResultField, DefaultField and DefaultOperator count from 1, so ResultField 1 reads column 0. The
// result is an invalid QVariant when the operator cancels or the query has no current record.
QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField, const Parameters& params)
{
    m_style = Style;
    Query1->Close();
    // As a subquery, the caller's SQL can have its own WHERE or ORDER BY, and the later clauses
    // act on its result columns; a trailing semicolon in it would break the statement. The marker
    // lines keep the places for those clauses.
    Query1->SQL = QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") pesquisa"),
                              QString::fromLatin1(kWhereMarker), QString::fromLatin1(kOrderByMarker)};
    if (!OrderField.isEmpty())
        Query1->SQL << QStringLiteral("ORDER BY ") + quotedIdentifier(OrderField);
    for (const auto& [name, value] : params)
        Query1->bind(name, value);
    Query1->Open();
    hideRowId();

    const bool wordSearch = Style == pgStyle::pgWordSearch;
    Panel_Pesquisa->setVisible(wordSearch);
    for (QAction* action : ToolBar1->actions())
        if (ToolBar1->widgetForAction(action) == B_Localizar)
            action->setVisible(wordSearch); // a tool bar shows its widgets through their actions
    if (wordSearch) {
        ComboBox1->clear();
        ComboBox1->addItems(Query1->fieldNames());
        // DefaultField counts every field, ROWID included, so the choice is made before that item
        // is removed. With fields rowid, code, name and DefaultField 2, code is selected at index
        // 1 and remains selected when it moves to index 0.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        const int rowId = int(Query1->fieldNames().indexOf(QRegularExpression(
            QStringLiteral("^rowid$"), QRegularExpression::CaseInsensitiveOption)));
        if (rowId >= 0)
            ComboBox1->removeItem(rowId);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }
    QVariant result;
    if (exec() == QDialog::Accepted && Query1->RecNo() >= 0) {
        const QModelIndex current = DBGrid1->currentIndex();
        // The grid's current row wins; the query's own position serves when the grid has none.
        const int row = current.isValid() ? current.row() : Query1->RecNo();
        result = Query1->data(Query1->index(row, ResultField - 1));
    }
    Query1->Close();
    return result;
}

// Open sets m_style before exec, so the focus suits the style. Selecting the old word lets typing
// replace it.
void TF_PesquisaGlobal5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_style == pgStyle::pgWordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::hideRowId()
{
    const QStringList fields = Query1->fieldNames();
    // Sets the flag for each column, not just ROWID, so a column hidden for an earlier query shows
    // again when another field takes its place.
    for (int i = 0; i < fields.size(); ++i)
        DBGrid1->setColumnHidden(i, isRowId(fields.at(i)));
    // A current first row lets Enter or OK return a record without a click in the grid.
    if (Query1->RecordCount() > 0)
        DBGrid1->setCurrentIndex(Query1->index(0, 0));
}

void TF_PesquisaGlobal5::reopen()
{
    Query1->Open();
    hideRowId();
}

void TF_PesquisaGlobal5::B_LocalizarClick()
{
    HourglassCursor cursor;
    const QString column = ComboBox1->currentText();
    // The combo box can be empty or without a selection; its text must name a field of the query
    // before it goes into a clause.
    if (!Query1->fieldNames().contains(column))
        throw db::DbError(QStringLiteral("Coluna de pesquisa inválida: %1").arg(column));
    const SearchCase letterCase = RadioMaiuscula->isChecked()   ? SearchCase::Upper
                                  : RadioMinuscula->isChecked() ? SearchCase::Lower
                                                                : SearchCase::Exact;
    const auto clause = searchClause(column, ComboBox2->currentText(), Word_Search->text(), letterCase);
    if (!clause)
        throw db::DbError(QStringLiteral("Operador de pesquisa inválido: %1").arg(ComboBox2->currentText()));
    const QString word = QString::fromLatin1(kSearchParameter);
    // Statement and word are kept as a pair, because the old clause with the new word would
    // describe a search that never ran.
    const QStringList previousSql = Query1->SQL;
    const QVariant previousWord = Query1->boundValue(word);
    Query1->SQL = withWhereClause(Query1->SQL, clause->sql);
    Query1->bind(word, clause->value);
    try {
        reopen();
    } catch (...) {
        // The rows are still the previous search's; its statement and word go back with them.
        Query1->SQL = previousSql;
        Query1->bind(word, previousWord);
        throw;
    }
    // A single hit needs no choice: the dialog closes and Open returns that row.
    if (Query1->RecordCount() == 1)
        accept();
}

void TF_PesquisaGlobal5::CliqueTitulo(int column)
{
    if (column < 0 || column >= Query1->fieldCount())
        return;
    HourglassCursor cursor;
    const QStringList previousSql = Query1->SQL;
    // Starts from the current statement rather than the one given to Open, so a search already
    // made stays part of it.
    Query1->SQL = withOrderBy(Query1->SQL, Query1->fieldNames().at(column));
    try {
        reopen();
    } catch (...) {
        Query1->SQL = previousSql;
        throw;
    }
}

// Handles Enter and F3 only. Enter on the grid accepts the row; elsewhere both keys search. When
// there is no word to search, or the style has no search panel, Enter is still swallowed while F3
// passes on.
bool TF_PesquisaGlobal5::previewKey(QKeyEvent* event)
{
    const bool enter = isEnterKey(event);
    if (!enter && event->key() != Qt::Key_F3)
        return false;
    QWidget* focused = QApplication::focusWidget();
    if (enter && focused == DBGrid1) {
        accept();
        return true;
    }
    if (m_style != pgStyle::pgWordSearch || Word_Search->text().isEmpty())
        return enter;
    services::runGuarded(this, [this] { B_LocalizarClick(); });
    // A single hit has already closed the form, so the focus moves only while it is visible. From
    // the word field it goes to the grid, where a second Enter accepts the row.
    if (isVisible() && focused == Word_Search)
        DBGrid1->setFocus();
    return true;
}

} // namespace korva::forms
