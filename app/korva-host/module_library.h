#pragma once

#include <QLibrary>
#include <cstdint>

// The module library loaded at run time, and its three entry points. Errors of the entry points
// arrive as std::exception.
class ModuleLibrary {
public:
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary();

    void load(); // throws std::runtime_error with the loader's reason
    void DBSync(int32_t handle);
    void Ex_F_PesagemDesossa(bool modal);
    void LibExit();

private:
    QLibrary m_library;
    void (*m_dbSync)(int32_t, int32_t, int32_t) = nullptr;
    void (*m_exList)(int32_t, uint8_t) = nullptr;
    void (*m_libExit)() = nullptr;
    bool m_exited = false;
};
