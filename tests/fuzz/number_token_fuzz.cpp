// libFuzzer harness of the console's number syntax. A token is accepted
// exactly when it is an optional sign and decimal digits worth at most
// 2147483647, or a sign, "$" and hexadecimal digits worth below 2^32; its
// value is the one an independent reading gives, and the value written in
// decimal (and in hexadecimal) reads back the same.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/number_token.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// The value the syntax gives the token, read digit by digit in 64 bits and
// saturating; nullopt for a token outside the syntax or its ranges.
std::optional<int32_t> expectedValue(std::string_view token) {
    const bool negative = token.starts_with('-');
    if (token.starts_with('+') || negative) token.remove_prefix(1);
    const bool hex = token.starts_with('$');
    if (hex) token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    const uint64_t base = hex ? 16 : 10;
    const uint64_t largest = hex ? 0xFFFFFFFFu : 2147483647u;
    uint64_t value = 0;
    for (char ch : token) {
        uint64_t digit = 0;
        if (ch >= '0' && ch <= '9') {
            digit = uint64_t(ch - '0');
        } else if (hex && ch >= 'a' && ch <= 'f') {
            digit = uint64_t(ch - 'a' + 10);
        } else if (hex && ch >= 'A' && ch <= 'F') {
            digit = uint64_t(ch - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value > largest ? value : value * base + digit;
    }
    if (value > largest) return std::nullopt;
    const uint32_t bits = negative ? 0u - uint32_t(value) : uint32_t(value);
    return int32_t(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> value = parseNumberToken(token);
    require(value == expectedValue(token), "accepted exactly as the syntax says, with its value");
    if (!value) return 0;

    const std::string decimal = std::to_string(*value);
    if (*value != INT32_MIN) require(parseNumberToken(decimal) == value, "a value written in decimal reads back");
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%x", unsigned(uint32_t(*value)));
    require(parseNumberToken(hex) == value, "a value written in hexadecimal reads back");
    return 0;
}
