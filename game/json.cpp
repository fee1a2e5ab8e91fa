// json.cpp: JSON text in, nlohmann::json out; the numbers; the float text form.
#include "json.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The value of four hex digits at `at`, or -1.
long hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) return -1;
    for (size_t i = at; i < at + 4; ++i)
        if (!is_hex(text[i])) return -1;
    return std::strtol(std::string(text.substr(at, 4)).c_str(), nullptr, 16);
}

// Copies the string token starting at text[at] == '"', mending lone
// surrogate escapes; returns the index after it (or the end, unterminated:
// the library then rejects the text).
size_t copy_string(std::string_view text, size_t at, std::string &out) {
    out += text[at++];
    while (at < text.size()) {
        char c = text[at];
        if (c == '"') {
            out += c;
            return at + 1;
        }
        if (c != '\\' || at + 1 >= text.size()) {
            out += c;
            ++at;
            continue;
        }
        if (text[at + 1] != 'u') {
            out.append(text.substr(at, 2));
            at += 2;
            continue;
        }
        long unit = hex4(text, at + 2);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            long next =
                (at + 8 <= text.size() && text[at + 6] == '\\' && text[at + 7] == 'u') ? hex4(text, at + 8) : -1;
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(text.substr(at, 12)); // a proper pair
                at += 12;
            } else {
                out += "\\uFFFD";
                at += 6;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += "\\uFFFD";
            at += 6;
        } else {
            out.append(text.substr(at, 2)); // anything else is the library's to judge
            at += 2;
        }
    }
    return at;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, all of it.
bool is_json_number(const std::string &t) {
    size_t i = 0;
    auto digits = [&] {
        size_t from = i;
        while (i < t.size() && is_digit(t[i])) ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// Copies the number token at `at`, or null when it is a number too large for a double.
size_t copy_number(std::string_view text, size_t at, std::string &out) {
    size_t end = at;
    while (end < text.size() && (is_digit(text[end]) || text[end] == '-' || text[end] == '+' || text[end] == '.' ||
                                 text[end] == 'e' || text[end] == 'E'))
        ++end;
    const std::string token(text.substr(at, end - at));
    const double value = std::strtod(token.c_str(), nullptr);
    out += is_json_number(token) && std::isinf(value) ? std::string("null") : token;
    return end;
}

} // namespace

nlohmann::json read_json(std::string_view text) {
    std::string mended;
    mended.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '"') {
            at = copy_string(text, at, mended);
        } else if (c == '-' || is_digit(c)) {
            at = copy_number(text, at, mended);
        } else {
            mended += c;
            ++at;
        }
    }
    return nlohmann::json::parse(mended, nullptr, false);
}

//----------------------------------------------------------------------------------
// Numbers
//----------------------------------------------------------------------------------

bool json_to_i32(const nlohmann::json &value, int32_t &out) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            auto u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            out = static_cast<int32_t>(u);
            return true;
        }
        auto i = value.get<int64_t>();
        if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(i);
        return true;
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d)) return false;
        if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max()) return false;
        out = static_cast<int32_t>(d);
        return true;
    }
    return false;
}

bool json_to_f32(const nlohmann::json &value, float &out) {
    if (!value.is_number()) return false;
    double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

std::string format_f32(float value) {
    // A float converts to double exactly, and printf rounds the exact binary
    // value to 8 decimals (ties to even), which is the form we write.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.8f", static_cast<double>(value));
    // A negative that rounds to nothing is written without its sign, so that
    // reading it back and writing it again gives the same text.
    if (buffer[0] == '-' && std::strspn(buffer + 1, "0.") == std::strlen(buffer + 1)) return buffer + 1;
    return buffer;
}
