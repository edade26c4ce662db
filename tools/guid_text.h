#pragma once

#include <cstdio>
#include <string>

#include "pluginterfaces/base/funknown.h"

namespace plomir::tool {

// A class identifier as its GUID text (32 upper-case hex digits), as
// moduleinfo.json and preset files write it. Header-only, so the Windows test
// host that checks an installed preset uses the same text.
inline std::string guidText(const Steinberg::TUID cid) {
    // The published identifier layout differs between platforms; the text is
    // always the four 32-bit words in order.
    const auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(cid[i])); };
#if COM_COMPATIBLE
    const unsigned word1 = b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0);
    const unsigned word2 = b(5) << 24 | b(4) << 16 | b(7) << 8 | b(6);
#else
    const unsigned word1 = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
    const unsigned word2 = b(4) << 24 | b(5) << 16 | b(6) << 8 | b(7);
#endif
    const unsigned word3 = b(8) << 24 | b(9) << 16 | b(10) << 8 | b(11);
    const unsigned word4 = b(12) << 24 | b(13) << 16 | b(14) << 8 | b(15);
    char text[33];
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X", word1, word2, word3, word4);
    return text;
}

}  // namespace plomir::tool
