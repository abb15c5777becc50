#pragma once

#include <QString>

namespace korva::labels {

// The progress controls a screen hands to a label job. The job calls them on the user-interface
// thread only, one step at a time, and waits for each.

// A bar counting the labels of the job.
class BarraProgressaoEtiquetas {
public:
    virtual ~BarraProgressaoEtiquetas() = default;
    virtual void iniciar(int maximo) = 0; // maximum, at position 0
    virtual void avancar() = 0;           // one label further
};

// A status line reading the job's progress as text.
class BarraStatusEtiquetas {
public:
    virtual ~BarraStatusEtiquetas() = default;
    virtual void mostrar(const QString& texto) = 0; // the line's only text
};

} // namespace korva::labels
