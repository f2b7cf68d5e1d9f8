// Mail templates: any file at a language's template path, read by tag with its placeholders
// filled.
// Input: the sizes of the subject and body buffers, the tag and four placeholder values each
// ended by a NUL, then the template file.
// Properties: the subject is one line (a value cannot break it) and both texts fit their buffers; no placeholder of the
// caller is left in them (its values hold no placeholder text, so none can be made anew).
#include <stdint.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <sdk/mail.h>
#include <sdk/strhash.h>

#include "fuzz_appliance.h"
#include "fuzz_support.h"

namespace {

constexpr const char *kTemplate = KIVO_MAIL_TEMPLATE_DIR "enu/mails";
constexpr const char *kKeys[] = {"%Q0%", "%Q1%", "%Q2%", "%Q3%"};

struct HashFree {
    void operator()(SLIBSTRHASH *hash) const { SLIBSzHashFree(hash); }
};

// A value that cannot help to spell a key: none of its letters is one of a key's.
std::string value_of(std::string text)
{
    std::erase_if(text, [](char c) { return c == '%' || c == 'Q' || (c >= '0' && c <= '3'); });
    return text.empty() ? "v" : text;
}

}  // namespace

void storalis::fuzz::prepare_appliance()
{
    sethostname("fuzzbox", 7);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    storalis::fuzz::Input in(data, size);
    const int subject_size = 1 + in.byte();
    const int body_size = 1 + (in.byte() << 2);
    const std::string tag = in.text('\0');
    std::unique_ptr<SLIBSTRHASH, HashFree> hash(SLIBSzHashAlloc(512));
    for (const char *key : kKeys) {
        SLIBSTRHASH *raw = hash.release();
        FUZZ_CHECK(SLIBSzHashSetValue(&raw, key, value_of(in.text('\0')).c_str()) >= 0);
        hash.reset(raw);
    }
    const std::string_view text = in.rest();
    storalis::fuzz::put_file(kTemplate, text);

    std::vector<char> subject(static_cast<size_t>(subject_size), '\x7f');
    std::vector<char> body(static_cast<size_t>(body_size), '\x7f');
    if (KIVOMailReadByTagAndConvert("enu", tag.c_str(), subject.data(), subject_size, body.data(), body_size,
                                    hash.get()) != 0)
        return 0;
    const std::string subject_text(subject.data(), strnlen(subject.data(), subject.size()));
    const std::string body_text(body.data(), strnlen(body.data(), body.size()));
    FUZZ_CHECK(subject_text.size() < subject.size() && body_text.size() < body.size());
    FUZZ_CHECK(subject_text.find('\n') == std::string::npos);
    // Values are made one line; a carriage return can only be the template's own.
    if (text.find('\r') == std::string_view::npos)
        FUZZ_CHECK(subject_text.find('\r') == std::string::npos);
    for (const char *key : kKeys)
        FUZZ_CHECK(subject_text.find(key) == std::string::npos && body_text.find(key) == std::string::npos);
    return 0;
}
