// Key-value files: a value set reads back (exactly, in the quoted format), a removed key is gone,
// and neither disturbs any other line; the value first or last given for a key is what is read;
// a key that could not read back as itself is refused and the file left as it was.
#include <string>
#include <vector>

#include <sdk/conf.h>

#include "conf_model.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::key_of;
using storalis::fuzz::lines_of;
using storalis::fuzz::trimmed;

// The value of the first (or last) line of the key; nothing after "=": no value.
bool model_value(const std::vector<std::string> &lines, const std::string &key, bool last, std::string &value)
{
    bool found = false;
    for (const auto &line : lines) {
        if (key_of(line) != key)
            continue;
        const std::string text = line.substr(0, line.find('\0'));
        std::string rest = text.substr(text.find('=') + 1);
        if (!rest.empty() && rest.back() == '\n')
            rest.pop_back();
        if (!rest.empty()) {
            value = trimmed(rest);
            found = true;
        }
        if (!last)
            break;
    }
    return found;
}

bool read_value(const std::string &path, const std::string &key, bool last, std::string &value)
{
    const int flags = last ? SLIB_KEY_LAST : 0;
    const int needed = SLIBFileGetKeyValue(path.c_str(), key.c_str(), nullptr, 0, flags);
    FUZZ_CHECK(needed >= 0);
    if (needed == 0)
        return false;
    std::vector<char> buf(static_cast<size_t>(needed));
    FUZZ_CHECK(SLIBFileGetKeyValue(path.c_str(), key.c_str(), buf.data(), needed, flags) == needed);
    if (needed > 1)
        FUZZ_CHECK(SLIBFileGetKeyValue(path.c_str(), key.c_str(), buf.data(), needed - 1, flags) == -1);
    value.assign(buf.data(), static_cast<size_t>(needed) - 1);
    return true;
}

// Every line but those of the key, as they were.
std::vector<std::string> others(const std::string &text, const std::string &key)
{
    std::vector<std::string> kept;
    for (auto line : lines_of(text)) {
        if (key_of(line) == key)
            continue;
        if (line.back() != '\n')
            line += '\n';
        kept.push_back(line);
    }
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const uint8_t op = in.byte();
    const std::string key = in.text('\n');
    const std::string value = in.text('\n');
    const std::string content(in.rest());
    const std::string path = dir.put("settings", content);
    const std::vector<std::string> lines = lines_of(content);

    for (bool last : {false, true}) {
        std::string expected, got;
        const bool found = model_value(lines, key, last, expected);
        FUZZ_CHECK(read_value(path, key, last, got) == found);
        if (found)
            FUZZ_CHECK(got == expected);
    }
    if (!storalis::fuzz::plain_key(key)) {
        FUZZ_CHECK(SLIBFileSetKeyValue(path.c_str(), key.c_str(), value.c_str(), nullptr) == -1);
        FUZZ_CHECK(dir.get("settings") == content);
        return 0;
    }

    if (op & 1) {
        FUZZ_CHECK(SLIBFileRemoveKey(path.c_str(), key.c_str()) >= 0);
        std::string gone;
        FUZZ_CHECK(!read_value(path, key, true, gone));
    } else {
        const bool quoted = op & 2;
        const bool valid = value.find_first_of("\r\n") == std::string::npos;
        const int result = SLIBFileSetKeyValue(path.c_str(), key.c_str(), value.c_str(),
                                               quoted ? SLIB_KEY_QUOTED_VALUE_FORMAT : SLIB_KEY_VALUE_FORMAT);
        FUZZ_CHECK(result == (valid ? 1 : -1));
        if (!valid) {
            FUZZ_CHECK(dir.get("settings") == content);
            return 0;
        }
        std::string got;
        const bool found = read_value(path, key, false, got);
        FUZZ_CHECK(found == (quoted || !value.empty()));
        if (found)
            FUZZ_CHECK(got == (quoted ? value : trimmed(value)));
        std::string last;
        FUZZ_CHECK(read_value(path, key, true, last) == found && last == got);
    }
    FUZZ_CHECK(others(dir.get("settings"), key) == others(content, key));
    return 0;
}
