#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace korva::labels {

// Graphics packages (images and fonts label templates use), sent to a label printer's memory once
// per workstation and logged.

// The package sender's port, kept in the working folder's "PORT.INI" as the single text
// "[PORTA] " + port (no line break). Nothing when the file is missing.
inline constexpr auto kArquivoPortaImpressao = "PORT.INI";
std::optional<QString> lerPortaImpressao(const QString& arquivo = QString::fromLatin1(kArquivoPortaImpressao));
void gravarPortaImpressao(const QString& porta, const QString& arquivo = QString::fromLatin1(kArquivoPortaImpressao));

struct PacoteGrf {
    double id = 0;
    QString descricao;
    bool selecionado = false;
};

// Every package in id order, those the layouts in use at the station (IN-list key 99) need
// already chosen.
QList<PacoteGrf> pacotesGrf();

// The layouts in use at the station (IN-list key 99): id and description, by id.
QList<QPair<double, QString>> layoutsUtilizados();

// Sends every file of the chosen packages to the port, each as one line, and logs each send
// (file, package, user, workstation, port). For PRN the data goes to "etiqueta.txt" in the working
// folder, which is deleted again. Returns the number of files sent; throws PrinterError when the
// port cannot be written (files sent before stay logged) and db::DbError.
int enviarPacotesGrf(const QList<double>& pacotes, const QString& porta);

} // namespace korva::labels
