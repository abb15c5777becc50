// Label templates as the database holds them and the printer receives them: any bytes. Reading a
// ZPL job into drawing commands and drawing it (the label preview and the simulated printer's
// drawings) must take any text without crashing, and what it draws must stay within sane sizes.
#include "labels/preview/zpl_preview.h"
#include "labels/preview/zpl_raster.h"

#include <QGuiApplication>
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace korva::labels::preview;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_templates";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    const QByteArray job(reinterpret_cast<const char*>(data), qsizetype(size));
    StoredGraphics memory;
    const ZplJob parsed = parseZpl(job, &memory);
    // Drawing is the costly part: only jobs of a printable size are drawn, at the lowest
    // resolution, as the simulated printer would.
    if (size <= 4096) {
        const LabelPreview preview = previewZpl(job, 203, &memory);
        check(preview.image.isNull() || (preview.image.width() > 0 && preview.image.height() > 0));
    }
    (void)parsed;
    return 0;
}
