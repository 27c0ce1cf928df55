// The sequence-file reader on any bytes: what it accepts is held to the
// tempo range and writes back to a file that reads the same.
#include <cstdint>
#include <cstdlib>

#include "core/sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto s = kw::parseSequenceFile(data, size);
    if (!s)
        return 0;
    if (s->tempo < 1 || s->tempo > 120 || s->rangeIndex < 0 || s->rangeIndex > 20)
        std::abort();
    const kw::SequenceFileBytes bytes = kw::sequenceFileBytes(*s);
    const auto again = kw::parseSequenceFile(bytes.data(), bytes.size());
    if (!again || again->cells != s->cells || again->tempo != s->tempo ||
        again->baseNote != s->baseNote || again->rangeIndex != s->rangeIndex)
        std::abort();
    return 0;
}
