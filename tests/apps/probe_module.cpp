// A stand-in for the module library, loaded by korva-host in tests: it writes what it can see
// of the host's process to the file named by KORVA_PROBE_REPORT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void report(const char* line)
{
    const char* path = std::getenv("KORVA_PROBE_REPORT");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line);
        std::fclose(file);
    }
}

} // namespace

PROBE_EXPORT void DBSync(int32_t, int32_t handle, int32_t)
{
    report(handle > 0 ? "DBSync with a session" : "DBSync without a session");
}

PROBE_EXPORT void Ex_F_PesagemDesossa(int32_t, uint8_t)
{
    report(std::getenv("KORVA_PASSWORD") != nullptr ? "KORVA_PASSWORD visible" : "KORVA_PASSWORD gone");
}

PROBE_EXPORT void LibExit() { report("LibExit"); }
