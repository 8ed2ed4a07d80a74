// The words and numbers of the preview's page: text made safe for HTML, and numbers as the page
// writes them (short, never a locale's comma, powers of ten where digits would say nothing).

#include "ReportParts.h"

#include "Text.h"

#include <cmath>
#include <cstdio>

namespace Sim::Preview {

std::string Html(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            if (c < 0x20 && c != '\n' && c != '\t') {
                out += Text::ControlEscape(c);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out;
}

std::string Number(double value, int decimals) {
    if (std::isnan(value)) {
        return "not a number";
    }
    if (std::isinf(value)) {
        return value > 0 ? "infinite" : "minus infinite";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string out = text;
    if (out.find('.') != std::string::npos) {
        out.erase(out.find_last_not_of('0') + 1);
        if (out.back() == '.') {
            out.pop_back();
        }
    }
    return out == "-0" ? "0" : out;
}

// Numbers in the page's data: finite, short, never a locale's comma.
std::string Data(double value) {
    if (!std::isfinite(value)) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// A number for a chart's margin: plain while it is short, else in powers of ten ("1e13", not the
// float's 9999999843067), so that it fits beside the chart at any value the plugin accepts.
std::string Short(double value) {
    if (!std::isfinite(value) || value == 0.0) {
        return Number(value);
    }
    if (std::fabs(value) >= 0.01 && std::fabs(value) < 1e6) {
        return Number(value, 2);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    std::string out = text;
    // "1e+13" and "2.5e-05" as "1e13" and "2.5e-5".
    if (const auto e = out.find('e'); e != std::string::npos) {
        std::string mantissa = out.substr(0, e);
        std::string exponent = out.substr(e + 1);
        const bool negative = exponent.front() == '-';
        exponent.erase(0, exponent.find_first_not_of("+-0"));
        out = mantissa + "e" + (negative ? "-" : "") + (exponent.empty() ? "0" : exponent);
    }
    return out;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

} // namespace Sim::Preview
