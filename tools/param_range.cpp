/*
 * Decides whether a typed text starts with a number and whether that number lies between a
 * parameter's two ends. Text without a number passes, as it may be a name that only the controller
 * can judge.
 */
#include "tools/param_range.h"

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <cstdio>

namespace plomir::tool {

bool leadingNumber(const std::string& text, double& number) {
    size_t k = 0;
    while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
    // Looking past the sign for a digit or point keeps words such as "inf" and "nan" from strtod,
    // which would take them as numbers.
    size_t first = k;
    if (first < text.size() && (text[first] == '+' || text[first] == '-')) ++first;
    if (first >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[first])) || text[first] == '.'))
        return false;
    const char* begin = text.c_str() + k;
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // A lone "." gets this far, but strtod reads nothing from it.
    if (end == begin) return false;
    number = value;
    return true;
}

std::string rangeRefusal(const std::string& title, const std::string& text, const ParamRange& range) {
    double typed = 0.0;
    if (!leadingNumber(text, typed)) return {};
    // An end shown as a name (a switch, a list) gets the number it is typed as.
    auto end = [](const std::string& shown, double plain, double& bound) {
        // "-60 dB" stays as shown with bound -60; "Off" with plain value 0 becomes "Off (0)" with
        // bound 0.
        if (leadingNumber(shown, bound)) return shown;
        bound = plain;
        char number[32];
        std::snprintf(number, sizeof number, "%g", plain);
        return shown + " (" + number + ")";
    };
    double low = 0.0;
    double high = 0.0;
    const std::string lowText = end(range.lowText, range.lowPlain, low);
    const std::string highText = end(range.highText, range.highPlain, high);
    // min and max allow for ends that count downward; both ends are within the range.
    if (typed >= std::min(low, high) && typed <= std::max(low, high)) return {};
    return "\"" + text + "\" is outside the range of " + title + ", " + lowText + " to " + highText;
}

}  // namespace plomir::tool
