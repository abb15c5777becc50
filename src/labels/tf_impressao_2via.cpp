/*
 * Asks the operator why a label is printed a second time and shows the details of the box
 * concerned. When the form is shown, FormShow loads the box given by idLoteEntrada, which must be
 * set beforehand, and closes the form if the box cannot be used. The reason is typed or picked
 * from a search, and both ways end in edtMotivoExit, which looks up its description. Confirming
 * runs that check once more and accepts the form only if a reason was found.
 */
#include "labels/tf_impressao_2via.h"

#include "db/query.h"
#include "forms/exit_handling.h"
#include "forms/tf_pesquisa_global5.h"
#include "platform/formats.h"
#include "platform/operator_interaction.h"
#include "services/exception_handler.h"
#include "services/server_utilities.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::labels {
namespace {

// Each first text does three jobs: it is the column alias in FormShow's SELECT, the key in
// m_detalhes and the end of the label's object name. A new entry therefore needs a column with the
// same alias. The order here is the order on screen.
const QList<QPair<QString, QString>> kDetalhes{
    {QStringLiteral("DESCRICAO_PRODUTO"), QStringLiteral("Produto")},
    {QStringLiteral("NUMERO_LOTE"), QStringLiteral("Lote")},
    {QStringLiteral("QUANTIDADE"), QStringLiteral("Quantidade")},
    {QStringLiteral("PESO_BRUTO"), QStringLiteral("Peso Bruto")},
    {QStringLiteral("TARA_TOTAL"), QStringLiteral("Tara")},
    {QStringLiteral("PESO_LIQUIDO"), QStringLiteral("Peso Líquido")},
    {QStringLiteral("USUARIO_CRIACAO"), QStringLiteral("Usuário")},
    {QStringLiteral("DATA_PRODUCAO"), QStringLiteral("Data de Produção")},
    {QStringLiteral("NUMERO_CAIXA"), QStringLiteral("Número de Série")},
};

} // namespace

TF_Impressao2Via::TF_Impressao2Via(QWidget* parent) : TFilter5(parent)
{
    setObjectName(QStringLiteral("F_Impressao2Via"));
    setWindowTitle(QStringLiteral("Impressão Segunda Via "));
    auto* motivo = new QWidget(clientArea());
    auto* linha = new QHBoxLayout(motivo);
    linha->addWidget(new QLabel(QStringLiteral("Motivo"), motivo));
    edtMotivo = new QLineEdit(motivo);
    edtMotivo->setObjectName(QStringLiteral("edtMotivo"));
    // Lets eventFilter see F3 before the edit field handles the key.
    edtMotivo->installEventFilter(this);
    // Checks the reason as soon as the field is left. The result is dropped here; only
    // SpeedButton2Click uses it.
    forms::setExitHandler(edtMotivo, [this](QWidget*) { edtMotivoExit(); });
    btnMotivo = new QToolButton(motivo);
    btnMotivo->setObjectName(QStringLiteral("btnMotivo"));
    btnMotivo->setText(QStringLiteral("..."));
    txtMotivo = new QLabel(motivo);
    txtMotivo->setObjectName(QStringLiteral("txtMotivo"));
    linha->addWidget(edtMotivo);
    linha->addWidget(btnMotivo);
    linha->addWidget(txtMotivo, 1);
    services::connectGuarded(btnMotivo, &QToolButton::clicked, this, [this] { btnMotivoClick(); });

    GroupBox1 = new QGroupBox(QStringLiteral("Detalhes da Etiqueta"), clientArea());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* detalhes = new QFormLayout(GroupBox1);
    for (const auto& [coluna, titulo] : kDetalhes) {
        auto* valor = new QLabel(GroupBox1);
        valor->setObjectName(QStringLiteral("lbl") + coluna);
        detalhes->addRow(titulo, valor);
        m_detalhes.insert(coluna, valor);
    }
    auto* layout = new QVBoxLayout(clientArea());
    layout->addWidget(motivo);
    layout->addWidget(GroupBox1);
}

QString TF_Impressao2Via::detalhe(const QString& coluna) const
{
    // A column that is not in kDetalhes yields a null pointer, which becomes an empty text.
    const QLabel* label = m_detalhes.value(coluna);
    return label ? label->text() : QString();
}

void TF_Impressao2Via::mostrar(const QString& texto)
{
    mensagem.Panel1 = texto;
    // mensagem outlives this call, so all three button flags are set each time instead of relying
    // on what an earlier message left.
    mensagem.SpeedButton1 = true;
    mensagem.SpeedButton2 = false;
    mensagem.SpeedButton3 = false;
    mensagem.ShowModal();
}

void TF_Impressao2Via::showEvent(QShowEvent* event)
{
    // The base class finishes its own work first. A show event comes each time the window is
    // shown, so the box is read again each time.
    TFilter5::showEvent(event);
    services::runGuarded(this, [this] { FormShow(); });
}

void TF_Impressao2Via::FormShow()
{
    // Finds the box only while it is not shipped and not tied to an order item. Gross weight is
    // net plus tare: 25.4 and 0.6 give 26.0. A null tare adds 0 to the gross weight but leaves its
    // own line blank. A box without lot parameters still appears, with an empty lot.
    db::Query etiqueta(QStringLiteral(
        "SELECT /*PRG #5107*/ to_char(P.CODIGO_PRODUTO, 'FM00000') || ' - ' || P.DESCRICAO AS DESCRICAO_PRODUTO,\n"
        "       PL.NUMERO_LOTE, L.QUANTIDADE, L.PESO + COALESCE(L.TARA_TOTAL, 0) AS PESO_BRUTO, L.TARA_TOTAL,\n"
        "       L.PESO AS PESO_LIQUIDO, L.USUARIO_CRIACAO, L.DATA_PRODUCAO, L.NUMERO_CAIXA,\n"
        "       CASE L.SEGUNDA_VIA WHEN 1 THEN '2ª VIA' ELSE '' END AS SEGUNDA_VIA, L.ID_IDIOMA\n"
        "  FROM KORVA_PCP.LOTE_ENTRADA L\n"
        "  JOIN KORVA_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = L.SEQUENCIAL_PRODUTO\n"
        "  LEFT JOIN KORVA_PCP.PARAMETRO_LOTE PL ON PL.ID_PARAMETRO_LOTE = L.ID_PARAMETRO_LOTE\n"
        " WHERE L.ID_LOTE_ENTRADA = :id_lote_entrada AND L.EXPEDIDO = 0 AND L.ID_ITEM_PEDIDO_LOTE IS NULL"));
    etiqueta.bind(QStringLiteral("id_lote_entrada"), idLoteEntrada);
    if (!etiqueta.next()) {
        mostrar(QStringLiteral("Número de Etiqueta inexistente ou já expedida!\rCaso a etiqueta for expedida, utilize a "
                               "reimpressão."));
        // The form is still inside its show event, so closing waits until control is back in the
        // event loop.
        QTimer::singleShot(0, this, [this] { reject(); });
        return;
    }
    for (const auto& [coluna, titulo] : kDetalhes) {
        const QVariant valor = etiqueta.value(coluna);
        QString texto;
        if (valor.isNull())
            texto.clear();
        else if (coluna == u"PESO_BRUTO" || coluna == u"PESO_LIQUIDO" || coluna == u"TARA_TOTAL")
            texto = platform::Formats::groupedNumberText(valor.toDouble(), 3);
        else if (coluna == u"QUANTIDADE")
            texto = platform::Formats::groupedNumberText(valor.toDouble(), 0);
        else if (coluna == u"DATA_PRODUCAO")
            texto = platform::Formats::dateTimeText(valor.toDateTime());
        else
            texto = valor.toString();
        // The pointer is not tested: the constructor made a label for each entry of the same list.
        m_detalhes.value(coluna)->setText(texto);
    }
    platform::operatorInteraction().play(platform::Sound::Ok);
    edtMotivo->setFocus();
}

bool TF_Impressao2Via::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtMotivo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F3) {
            // Goes through the button so that F3 and a mouse click take the same guarded path.
            // Returning true keeps the key from going any further.
            btnMotivo->click();
            return true;
        }
    }
    return TFilter5::eventFilter(watched, event);
}

void TF_Impressao2Via::btnMotivoClick()
{
    edtMotivo->setFocus();
    forms::TF_PesquisaGlobal5 pesquisa(this);
    const QVariant codigo = pesquisa.Open(QStringLiteral("SELECT M.ID_MOTIVO_SEGUNDA_VIA \"Código\", M.DESCRICAO "
                                                         "\"Descrição\" FROM KORVA_PCP.MOTIVO_SEGUNDA_VIA M"),
                                          1, 2, 3, forms::pgStyle::pgWordSearch, QString());
    // A null code means nothing was chosen, and the reason already typed stays.
    if (codigo.isNull())
        return;
    edtMotivo->setText(QString::number(codigo.toDouble(), 'g', 15));
    // Called directly because setText does not make the field lose focus, so the exit handler
    // would not fill in the description.
    edtMotivoExit();
}

bool TF_Impressao2Via::edtMotivoExit()
{
    const QString codigo = edtMotivo->text().trimmed();
    // An empty field or "0" means no reason yet: both texts are cleared without a message, so the
    // operator can leave the field.
    if (codigo.isEmpty() || codigo == u"0") {
        edtMotivo->clear();
        txtMotivo->clear();
        return false;
    }
    bool numero = false;
    const double id = codigo.toDouble(&numero);
    // Text that is not a number, such as "12a", skips the query and is treated like an unknown
    // code.
    const QVariant descricao = numero ? services::Get_Valor(QStringLiteral("KORVA_PCP.MOTIVO_SEGUNDA_VIA"),
                                                            QStringLiteral("DESCRICAO"),
                                                            QStringLiteral("ID_MOTIVO_SEGUNDA_VIA"), QString(), id)
                                      : QVariant();
    if (descricao.isNull()) {
        mostrar(QStringLiteral("Motivo Impressão 2ª Via não Localizado!"));
        txtMotivo->clear();
        // The wrong code stays in the field, which gets the focus back for correction.
        edtMotivo->setFocus();
        return false;
    }
    txtMotivo->setText(descricao.toString());
    return true;
}

void TF_Impressao2Via::SpeedButton2Click()
{
    // The code is looked up again here, so the form never relies on an earlier check of a text
    // that may have changed. An unknown code brings up its own message first and then the one
    // below.
    if (edtMotivoExit()) {
        accept();
        return;
    }
    mostrar(QStringLiteral("É obrigatório informar o motivo da 2ª Via da Etiqueta!"));
}

} // namespace korva::labels
