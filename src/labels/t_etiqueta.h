#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "labels/progresso_etiquetas.h"

namespace korva::labels {

// A label request handed to the label generator: the box or weighing to label, where to print and
// with which layouts. The generator works on its own copy. A screen's progress controls reach the
// job through the two progress interfaces (none: no progress shown); its datasets stay with the
// screen; the flags marked "caller flag" have no processing here and callers pass them false.
struct TEtiqueta {
    std::shared_ptr<BarraProgressaoEtiquetas> BarraProgressao;
    std::shared_ptr<BarraStatusEtiquetas> BarraStatus;
    int iteracaoEtiquetas = 0;
    bool geraLoteEntrada = false;       // caller flag
    bool geraProducaoAutomatica = false; // caller flag
    bool validaTesteira = false;        // caller flag
    bool seta2ViaImpressa = false;      // the job is a second copy
    QVariant idMotivoSegundaVia;
    bool usaSpoolImpressora = false;    // true: the job does not wait for other jobs' ports
    bool imprimeTesteira = false;       // print the label
    bool retornoValidacaoTesteira = false;
    int qtdEtiquetas = 1;               // 0 or less means 1
    double sequencialProduto = 0;
    QString codigoProduto;
    QString portaImpressora;
    int qtdPC = 0;
    double tara = 0;
    double taraEmbalagem = 0;
    double taraCaixa = 0;
    double pesoLiquido = 0;
    double pesoBruto = 0;
    QDateTime dataProducao;
    QDateTime dataImpressa;
    QDateTime dataValidade;
    QVariant dataAbate;
    QString numeroCaixa;
    double numeroLote = 0;
    QVariant idTabelaPcp;
    QVariant idItemTabelaPcp;
    QString cracha;
    QVariant idCarcacaPesagem;
    QVariant idLoteEntrada;
    int banda = 0;
    double idLinhaProducao = 0; // 0 when none
    QVariant codigoEmpresa;
    QVariant idIdioma;
    double idLayoutImpressao = 0;
    double idLayoutImpressaoSecundaria = 0;
    QString codigoFabricaCodBar;
    QString sqlFixaImpressao; // replaces the layout's statement when not blank
    QVariant codigoCliente;
    QVariant codigoProdutoSimilar;
    QVariant sequencialProdutoSimilar;
    QVariant idPallet;
    QVariant idGancheira;
    QString nomeTerminal; // recorded with a second copy
    QString rastreabilidade;
    // Further template parameters (name, text value), in order.
    QList<QPair<QString, QString>> parametrosAdicionais;
    bool etiquetaInterna = false;
    // The job's row in the label outbox, marked printed once the printer took the label; 0: none.
    double idEtiquetaPendente = 0;
    // The database the job runs on: a bound name ("Data_Base" when blank) or a Qt connection name.
    // The job opens a session of its own on the same server, as the same user and company.
    QString dataBaseName;
};

} // namespace korva::labels
