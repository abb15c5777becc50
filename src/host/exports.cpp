// The library's C entry points for the host application. Errors of DBSync reach the host as
// C++ exceptions derived from std::exception; the host catches them around each call.
#include "host/library.h"

#include <QApplication>
#include <cstdint>

#define KORVA_EXPORT extern "C" __attribute__((visibility("default")))

KORVA_EXPORT void DBSync(int32_t, int32_t handle, int32_t)
{
    korva::host::DBSync(handle);
}

KORVA_EXPORT void Ex_F_PesagemDesossa(int32_t, uint8_t modal)
{
    korva::host::Ex_F_PesagemDesossa(modal != 0);
}

KORVA_EXPORT void LibExit()
{
    korva::host::LibExit();
}

namespace {

// The library-wide objects come to life when the host loads the library, provided the host has
// its QApplication already; otherwise the first export creates them.
__attribute__((constructor)) void onLibraryLoad()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        korva::host::LibraryLoad();
}

} // namespace
