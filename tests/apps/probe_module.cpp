// A stand-in for the module library, loaded by korva-host in tests: it writes what it can see
// of the host's process to the file named by KORVA_PROBE_REPORT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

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

// What anyone allowed to read /proc/PID/environ sees: the environment the process started with.
bool passwordInStartEnvironment()
{
    std::ifstream environ("/proc/self/environ", std::ios::binary);
    const std::string block((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
    const std::string name = "KORVA_PASSWORD=";
    const auto at = block.find(name);
    return at != std::string::npos && at + name.size() < block.size() && block[at + name.size()] != '\0';
}

} // namespace

PROBE_EXPORT void DBSync(int32_t, int32_t handle, int32_t)
{
    report(handle > 0 ? "DBSync with a session" : "DBSync without a session");
}

PROBE_EXPORT void Ex_F_PesagemDesossa(int32_t, uint8_t)
{
    report(std::getenv("KORVA_PASSWORD") != nullptr ? "KORVA_PASSWORD visible" : "KORVA_PASSWORD gone");
    report(passwordInStartEnvironment() ? "password in /proc environ" : "no password in /proc environ");
}

PROBE_EXPORT void LibExit() { report("LibExit"); }
