#pragma once

#include <string>

namespace plomir::tool {

// The two ends of a parameter as a host shows them: the texts of its lowest
// and highest values with units, and those values in the parameter's own unit.
struct ParamRange {
    std::string lowText;
    std::string highText;
    double lowPlain = 0.0;
    double highPlain = 0.0;
};

// The number a typed value starts with (after spaces and a sign), if it
// starts with digits or a point.
bool leadingNumber(const std::string& text, double& number);

// Empty when text is no number or a number within the range, else the
// refusal naming the range. The shown ends are the bounds where they are
// numbers, so a value typed as the end reads is always taken.
std::string rangeRefusal(const std::string& title, const std::string& text, const ParamRange& range);

}  // namespace plomir::tool
