/*
 * Binds three exported functions of a shared library to pointers and forwards calls to them. The
 * pointers start out null, so load() must succeed before an entry point is called.
 */
#include "module_library.h"

#include <stdexcept>

ModuleLibrary::ModuleLibrary(const QString& path) : m_library(path) {}

ModuleLibrary::~ModuleLibrary()
{
    if (m_library.isLoaded() && !m_exited)
        LibExit();
}

void ModuleLibrary::load()
{
    if (!m_library.load())
        throw std::runtime_error("Não foi possível carregar o módulo: " + m_library.errorString().toStdString());
    // The cast takes its signature from the member's declaration. Nothing checks it against the
    // library, so the two must be kept in step.
    m_dbSync = reinterpret_cast<decltype(m_dbSync)>(m_library.resolve("DBSync"));
    m_exList = reinterpret_cast<decltype(m_exList)>(m_library.resolve("Ex_F_PesagemDesossa"));
    m_libExit = reinterpret_cast<decltype(m_libExit)>(m_library.resolve("LibExit"));
    if (!m_dbSync || !m_exList || !m_libExit)
        throw std::runtime_error("O módulo " + m_library.fileName().toStdString() + " não exporta DBSync, "
                                 "Ex_F_PesagemDesossa e LibExit.");
}

void ModuleLibrary::DBSync(int32_t handle) { m_dbSync(0, handle, 0); }

void ModuleLibrary::Ex_F_PesagemDesossa(bool modal) { m_exList(0, modal ? 1 : 0); }

void ModuleLibrary::LibExit()
{
    // Set before the call, so the destructor does not repeat the exit if the library throws from
    // it.
    m_exited = true;
    m_libExit();
}
