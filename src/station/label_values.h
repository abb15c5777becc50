#pragma once

#include "station/station_core.h"

#include <QDate>
#include <QString>
#include <QVariant>

// How the label reading and the carcass checks write values into the operator's messages and
// read the product field.
namespace korva::station::valores {

// A date as "dd/mm/yyyy".
inline QString data(const QVariant& valor)
{
    return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// A whole number without decimals.
inline QString numero(double valor)
{
    return QString::number(valor, 'f', 0);
}

// A value as the operator reads it: numbers of the database without trailing decimals.
inline QString texto(const QVariant& valor)
{
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (ok && valor.typeId() != QMetaType::QString)
        return QString::number(d, 'g', 15);
    return valor.toString();
}

// The product field as a number; null when it holds none.
inline QVariant codigoNumerico(const QString& texto)
{
    bool ok = false;
    const double valor = texto.trimmed().toDouble(&ok);
    return ok ? QVariant(valor) : QVariant();
}

// "Leitor" or "Leitor e Balança".
inline bool leitura(int modo)
{
    return modo == ModoLeitor || modo == ModoLeitorBalanca;
}

} // namespace korva::station::valores
