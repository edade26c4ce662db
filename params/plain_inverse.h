#pragma once

#include <cstdint>

namespace plomir {

// The normalized value whose plain value (paramToPlain) lies nearest to plain,
// so that writing back a plain value read from a normalized one gives back
// that normalized value. Where several normalized values share one plain
// value it picks one of them by a fixed rule, so a second round trip never
// moves it again. Stepped parameters keep plainToParam's rounding.
double plainToParamExact(uint32_t id, double plain);

}  // namespace plomir
