// Label templates and print jobs read into drawing commands, without drawing them: the reading
// alone, so that it meets many more inputs than the drawing target can in the same time.
#include "labels/preview/zpl_preview.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

using namespace korva::labels::preview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray job(reinterpret_cast<const char*>(data), qsizetype(size));
    StoredGraphics memory;
    const ZplJob first = parseZpl(job, &memory);
    // Graphics a job stores are kept for the next job, as the printer keeps them: read it again
    // with what the first reading stored.
    const ZplJob second = parseZpl(job, &memory);
    (void)first;
    (void)second;
    return 0;
}
