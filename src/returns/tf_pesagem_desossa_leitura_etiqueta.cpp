/*
 * Shows the labels read so far for a hook rack as a numbered list with three counters, and takes
 * typed labels as well. A typed code goes to the station through LerCodigoBarraAcumulado, and the
 * edit tells whether it was taken by looking for a new row here, since rows enter through
 * appendLabel. m_rows holds the data and m_model mirrors it row by row for the grid. The counters
 * compare m_rows with qtd_registros, which the owner sets. Closing by Esc or by the window system
 * is refused, and OK is held back until enough labels are in.
 */
#include "returns/tf_pesagem_desossa_leitura_etiqueta.h"

#include "forms/exit_handling.h"
#include "services/exception_handler.h"
#include "services/mensagens.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace korva::returns {
namespace {

constexpr int kMessageFontSize = 20;
constexpr int kFontPoints = 14; // read at arm's length in the cold room
constexpr int kEditHeight = 44; // a gloved finger

// Pads with zeros to three places, so 7 shows as 007, while a longer number such as 1234 is shown
// whole.
QString threeDigits(int value) { return QStringLiteral("%1").arg(value, 3, 10, QLatin1Char('0')); }

} // namespace

TF_PesagemDesossaLeituraEtiqueta::TF_PesagemDesossaLeituraEtiqueta(LabelReadingStation& station, QWidget* parent)
    : forms::TFilter5(parent), m_station(station)
{
    setObjectName(QStringLiteral("F_PesagemDesossaLeituraEtiqueta"));
    setWindowTitle(tr(kCaption));
    // On top of the station, without the window's own buttons: the series ends with OK or Cancela.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    QFont font = clientArea()->font();
    font.setPointSize(kFontPoints);
    clientArea()->setFont(font);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(8, 8, 8, 8);
    buildGrid();
    buildManualEntry();
    buildSummary();
    layout->addWidget(DBGrid1, 1);
    // The group box and the summary panel are kept in no member, so they are found by the object
    // names their build methods gave them. Renaming one there without changing it here would hand
    // the layout a null widget.
    layout->addWidget(findChild<QGroupBox*>(QStringLiteral("gbManual")));
    layout->addWidget(findChild<QWidget*>(QStringLiteral("pnlResumo")));
    resize(520, 560);
    // qtd_registros is still 0 at this point, so the counters start at 000. It is a plain field,
    // so a value set later shows after the next AtualizaResumoEtiquetas or appendLabel.
    AtualizaResumoEtiquetas();
}

void TF_PesagemDesossaLeituraEtiqueta::buildGrid()
{
    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({tr("Ordem"), tr("Código de Barras")});
    DBGrid1 = new QTableView(clientArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->verticalHeader()->setVisible(false);
    DBGrid1->verticalHeader()->setDefaultSectionSize(36);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
}

void TF_PesagemDesossaLeituraEtiqueta::buildManualEntry()
{
    auto* box = new QGroupBox(tr("Etiqueta Manual"), clientArea());
    box->setObjectName(QStringLiteral("gbManual"));
    auto* row = new QHBoxLayout(box);
    edtCodBarManual = new QLineEdit(box);
    edtCodBarManual->setObjectName(QStringLiteral("edtCodBarManual"));
    edtCodBarManual->setEnabled(false);
    edtCodBarManual->setMinimumHeight(kEditHeight);
    cbCodBarManual = new QCheckBox(tr("F12 - Manual "), box);
    cbCodBarManual->setObjectName(QStringLiteral("cbCodBarManual"));
    // Without a focus policy, a click on the box does not itself take the keyboard focus from the
    // edit.
    cbCodBarManual->setFocusPolicy(Qt::NoFocus);
    row->addWidget(edtCodBarManual, 1);
    row->addWidget(cbCodBarManual);
    // textEdited fires for the operator's typing and not for setText, so the handler does not call
    // itself. setText moves the cursor to the end, hence the position is saved and put back for
    // corrections in the middle of a code.
    services::connectGuarded(edtCodBarManual, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = edtCodBarManual->cursorPosition();
        edtCodBarManual->setText(text.toUpper());
        edtCodBarManual->setCursorPosition(cursor);
    });
    // toggled also fires when code changes the box, so showEvent and the F12 key reach
    // setManualEntry without calling it.
    services::connectGuarded(cbCodBarManual, &QCheckBox::toggled, this, [this](bool ticked) { setManualEntry(ticked); });
    forms::setExitHandler(edtCodBarManual, [this](QWidget*) { edtCodBarManualExit(); });
}

void TF_PesagemDesossaLeituraEtiqueta::buildSummary()
{
    auto* panel = new QWidget(clientArea());
    panel->setObjectName(QStringLiteral("pnlResumo"));
    auto* grid = new QGridLayout(panel);
    const auto value = [panel](const char* name) {
        auto* shown = new QLabel(QStringLiteral("000"), panel);
        shown->setObjectName(QString::fromLatin1(name));
        QFont font = shown->font();
        font.setBold(true);
        font.setPointSize(font.pointSize() + 6);
        shown->setFont(font);
        shown->setAlignment(Qt::AlignCenter);
        return shown;
    };
    lblGancheira = value("lblGancheira");
    lblLidas = value("lblLidas");
    lblRestantes = value("lblRestantes");
    const QList<QPair<QString, QLabel*>> columns{
        {tr("Gancheira"), lblGancheira}, {tr("Lidas"), lblLidas}, {tr("Restantes"), lblRestantes}};
    for (int i = 0; i < columns.size(); ++i) {
        auto* title = new QLabel(columns[i].first, panel);
        title->setAlignment(Qt::AlignCenter);
        grid->addWidget(title, 0, i);
        grid->addWidget(columns[i].second, 1, i);
    }
}

// Takes the label by value because its ID_ETIQUETA is replaced by the next read order: with four
// rows present the new one gets 5. Both m_rows and m_model grow here, which keeps grid row and
// list index equal. Duplicates are not looked for at this point.
void TF_PesagemDesossaLeituraEtiqueta::appendLabel(EtiquetaLida label)
{
    label.ID_ETIQUETA = int(m_rows.size()) + 1;
    m_rows.append(label);
    auto* order = new QStandardItem(QString::number(label.ID_ETIQUETA));
    order->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_model->appendRow({order, new QStandardItem(label.CODBAR_ETIQUETA)});
    DBGrid1->scrollToBottom();
    AtualizaResumoEtiquetas();
}

// With 12 pieces announced and 5 labels read the counters show 012, 005 and 007.
void TF_PesagemDesossaLeituraEtiqueta::AtualizaResumoEtiquetas()
{
    const int lidas = int(m_rows.size());
    lblGancheira->setText(threeDigits(qtd_registros));
    lblLidas->setText(threeDigits(lidas));
    lblRestantes->setText(threeDigits(qtd_registros - lidas));
}

// When the station itself is typing labels with reader type "L", manual entry is ticked and the
// box locked, which also stops F12. Otherwise the operator may switch it freely.
void TF_PesagemDesossaLeituraEtiqueta::showEvent(QShowEvent* event)
{
    const bool stationTypesLabels = m_station.manualEntryTicked() && m_station.readsLabels()
                                    && m_station.tipoLeitor() == QLatin1String("L");
    if (stationTypesLabels)
        cbCodBarManual->setChecked(true);
    cbCodBarManual->setEnabled(!stationTypesLabels);
    TFilter5::showEvent(event);
}

void TF_PesagemDesossaLeituraEtiqueta::setManualEntry(bool ticked)
{
    edtCodBarManual->setEnabled(ticked);
    if (ticked) {
        edtCodBarManual->setFocus();
    } else {
        edtCodBarManual->clear();
    }
}

bool TF_PesagemDesossaLeituraEtiqueta::refocusesManualEntry() const
{
    return edtCodBarManual->isEnabled() && cbCodBarManual->isChecked() && m_station.readsLabels()
           && m_station.tipoLeitor() == QLatin1String("L");
}

// Hands the typed code to the station and judges the outcome by the row count. If no row was
// added, the text stays for the operator to correct; if one was, the edit is emptied for the next
// label.
void TF_PesagemDesossaLeituraEtiqueta::edtCodBarManualExit()
{
    const QString typed = edtCodBarManual->text().trimmed();
    if (typed.isEmpty())
        return;
    const qsizetype before = m_rows.size();
    m_station.LerCodigoBarraAcumulado(typed);
    if (m_rows.size() == before)
        return;
    edtCodBarManual->clear();
    if (refocusesManualEntry())
        edtCodBarManual->setFocus();
}

void TF_PesagemDesossaLeituraEtiqueta::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F12 && cbCodBarManual->isEnabled()) {
        cbCodBarManual->toggle();
        return;
    }
    TFilter5::keyPressEvent(event);
}

void TF_PesagemDesossaLeituraEtiqueta::SpeedButton2Click()
{
    // With 12 announced and 5 read, OK only shows the message and the series goes on. An equal or
    // higher count passes to the base dialog.
    if (m_rows.size() < qtd_registros) {
        services::ExibirMensagem(tr("Foram lidas ") + QString::number(m_rows.size()) + tr(" etiquetas. Porém foi informado ")
                                     + QString::number(qtd_registros) + tr(" peças na gancheira!") + u'\r'
                                     + tr("Cancele a operação ou complete a leitura!"),
                                 kMessageFontSize);
        return;
    }
    TFilter5::SpeedButton2Click();
}

void TF_PesagemDesossaLeituraEtiqueta::refuseClosing()
{
    services::ExibirMensagem(tr("Você deve confirmar no botão ") + QStringLiteral("\"OK\"")
                                 + tr(" ou cancelar o processo no botão ") + QStringLiteral("\"Cancela\"")
                                 + tr(" para sair desse tela!"),
                             kMessageFontSize);
}

// Esc and the window system's close: the series ends only through OK or Cancela.
void TF_PesagemDesossaLeituraEtiqueta::reject() { refuseClosing(); }

void TF_PesagemDesossaLeituraEtiqueta::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, and the base handler is not called, so the message
    // appears once.
    event->ignore();
    refuseClosing();
}

} // namespace korva::returns
