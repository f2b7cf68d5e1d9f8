// The Unicode functions on any bytes: valid UTF-8 (checked by a strict decoder here) is counted as
// the decoder counts it, upper-cased into valid UTF-8 that upper-cases to itself and compares equal
// to the original without case; anything else is refused. Results obey the copy rule exactly.
#include <string.h>

#include <memory>
#include <optional>
#include <string>

#include <sdk/unicode.h>

#include "fuzz_support.h"

namespace {

// Code points of strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
std::optional<int> code_points(const std::string &text)
{
    int count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80 ? 1 : lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                   : lead >= 0xf0 && lead < 0xf5 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return std::nullopt;
        uint32_t value = length == 1 ? lead : lead & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80)
                return std::nullopt;
            value = value << 6 | (next & 0x3f);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < least[length] || value > 0x10ffff || (value >= 0xd800 && value < 0xe000))
            return std::nullopt;
        i += length;
    }
    return count;
}

// A function of the copy rule, asked to measure, then with exactly enough and one byte too few.
template <class Fn> std::optional<std::string> copied(Fn fn)
{
    const int length = fn(nullptr, 0);
    if (length < 0)
        return std::nullopt;
    auto exact = std::make_unique<char[]>(length + 1);
    FUZZ_CHECK(fn(exact.get(), length + 1) == length);
    if (length > 0) {
        auto short_by_one = std::make_unique<char[]>(length);
        FUZZ_CHECK(fn(short_by_one.get(), length) == length && short_by_one[0] == '\0');
    }
    return std::string(exact.get(), length);
}

std::optional<std::string> upper(const std::string &text)
{
    return copied([&](char *out, int size) { return SLIBUnicodeUTF8StrUpper(text.c_str(), out, size); });
}

void check_text(const std::string &text)
{
    const std::optional<int> count = code_points(text);
    FUZZ_CHECK(SLIBUnicodeUTF8StrCountChar(text.c_str()) == count.value_or(-1));
    const std::optional<std::string> up = upper(text);
    FUZZ_CHECK(up.has_value() == count.has_value());
    if (!up) {
        FUZZ_CHECK(SLIBUnicodeUTF8StrCaseCmp(text.c_str(), "a") == -2);
        return;
    }
    FUZZ_CHECK(code_points(*up).has_value());
    FUZZ_CHECK(upper(*up) == up);
    FUZZ_CHECK(SLIBUnicodeUTF8StrCaseCmp(text.c_str(), text.c_str()) == 0);
    FUZZ_CHECK(SLIBUnicodeUTF8StrCaseCmp(text.c_str(), up->c_str()) == 0);
}

void check_pair(const std::string &a, const std::string &b)
{
    const int ab = SLIBUnicodeUTF8StrCaseCmp(a.c_str(), b.c_str());
    const int ba = SLIBUnicodeUTF8StrCaseCmp(b.c_str(), a.c_str());
    if (!code_points(a) || !code_points(b)) {
        FUZZ_CHECK(ab == -2 && ba == -2);
        return;
    }
    FUZZ_CHECK(ab >= -1 && ab <= 1 && ab == -ba);
}

void check_code_page(int index, const std::string &text)
{
    const std::optional<std::string> converted =
        copied([&](char *out, int size) { return SLIBUnicodeStrUTF8ToCP(index, text.c_str(), out, size); });
    if (index == SLIB_CONVERTER_UTF8)
        FUZZ_CHECK(converted == text);
    else if (converted && index > SLIB_CONVERTER_UTF16)
        FUZZ_CHECK(code_points(text).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const int index = in.byte() % (SLIB_CONVERTER_COUNT + 1);
    const int kind = in.byte() % 6;
    const std::string a = in.text('\0');
    const std::string b = in.text('\0');
    check_text(a);
    check_pair(a, b);
    check_code_page(index, a);
    const int parsed = SLIBUnicodeCodePageValueParse(kind, b.c_str());
    FUZZ_CHECK(parsed >= -1 && parsed < SLIB_CONVERTER_COUNT);
    return 0;
}
