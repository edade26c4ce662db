/*
 * Widens byte text to 16-bit units; destination needs room for limit + 1 units, and a null source
 * gives an empty string.
 */
#include "module/wide_text.h"

namespace plomir {

void widenBounded(Steinberg::char16* destination, const char* source, std::size_t limit) {
    std::size_t n = 0;
    if (source)
        for (; n < limit && source[n] != 0; ++n)
            destination[n] = static_cast<Steinberg::char16>(static_cast<unsigned char>(source[n]));
    destination[n] = 0;
}

}  // namespace plomir
