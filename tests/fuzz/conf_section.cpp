// Section files against a model: the section list and each section's entries read as the model
// reads them; a section set reads back its entries exactly (the quoted entry format) and leaves
// every other section as it was; a deleted section is gone.
#include <ctype.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <sdk/conf.h>
#include <sdk/strhash.h>
#include <sdk/strlist.h>

#include "conf_model.h"
#include "fuzz_support.h"

namespace {

using storalis::fuzz::lines_of;
using storalis::fuzz::trimmed;
using Entries = std::map<std::string, std::string>;

// Library calls read each line as a C string, so the model looks only at the bytes before a line's
// first NUL: "a=1\0junk" is seen as "a=1".
std::string c_text(const std::string &line) { return line.substr(0, line.find('\0')); }

// A header starts with "[" at its first byte and ends with "]" once trailing blanks and the line
// feed are dropped. "[x] \n" counts, while " [x]" and "[" do not. "[]" counts, with an empty name.
bool is_header(const std::string &line)
{
    const std::string text = c_text(line);
    size_t last = text.size();
    while (last > 0 && isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return !text.empty() && text[0] == '[' && last > 0 && text[last - 1] == ']';
}

// Only an exact header matches. For section "a", "[a]\t\n" is its header, while "[A]", " [a]" and
// "[a] x" are not.
bool is_header_of(const std::string &line, const std::string &section)
{
    const std::string text = c_text(line);
    if (text.size() < section.size() + 2 || text[0] != '[' || text.compare(1, section.size(), section) != 0 ||
        text[section.size() + 1] != ']')
        return false;
    for (size_t i = section.size() + 2; i < text.size(); ++i)
        if (!isspace(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

std::vector<std::string> model_names(const std::vector<std::string> &lines)
{
    std::vector<std::string> names;
    for (const auto &line : lines) {
        if (!is_header(line))
            continue;
        const std::string text = trimmed(c_text(line));
        // The name runs from the first "[" to the last "]", so "[a]b]" is named "a]b". Every
        // header gives one name, in file order, with duplicates kept.
        const size_t open = text.find('['), close = text.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open)
            names.push_back(text.substr(open + 1, close - open - 1));
    }
    return names;
}

// The body of the first header of the section, up to the next line that starts with "[".
Entries model_section(const std::vector<std::string> &lines, const std::string &section, bool comments = true)
{
    Entries entries;
    bool inside = false;
    for (const auto &line : lines) {
        if (!inside) {
            inside = is_header_of(line, section);
            continue;
        }
        // Only the first matching header opens the body. The test uses the raw first byte, so a
        // line "[junk" with no closing bracket also ends the body.
        if (line[0] == '[')
            break;
        const std::string text = c_text(line);
        const size_t equal = text.find('=');
        if (equal == std::string::npos)
            continue;
        const std::string key = trimmed(text.substr(0, equal));
        // A key is the trimmed text before the first "=", and its value is the trimmed text after
        // it. A later line for the same key replaces an earlier one. With comments false, keys
        // starting with "#" or ";" are dropped on both sides of the comparison.
        if (!key.empty() && (comments || (key[0] != '#' && key[0] != ';')))
            entries[key] = trimmed(text.substr(equal + 1));
    }
    return entries;
}

Entries read_section(const std::string &path, const std::string &section, bool comments = true)
{
    SLIBSTRHASH *hash = nullptr;
    const int count = SLIBFileGetSection(path.c_str(), section.c_str(), &hash);
    FUZZ_CHECK(count >= 0 && hash != nullptr);
    Entries entries;
    // The hash is walked slot by slot, and empty slots give a null key. The count returned must
    // then equal the number of filled slots.
    for (uint32_t i = 0; i < hash->slots; ++i) {
        const char *key = SLIBSzHashSlotKey(hash, i);
        if (key && (comments || (key[0] != '#' && key[0] != ';')))
            entries[key] = SLIBSzHashSlotValue(hash, i);
    }
    FUZZ_CHECK(static_cast<uint32_t>(count) == hash->used);
    SLIBSzHashFree(hash);
    return entries;
}

void check_names(const std::string &path, const std::vector<std::string> &lines)
{
    bool too_long = false;
    for (const auto &line : lines)
        too_long = too_long || (is_header(line) && c_text(line).size() + 1 > 1024);
    SLIBSTRLIST *list = nullptr;
    const int count = SLIBFileEnumSection(path.c_str(), &list);
    if (too_long) {
        FUZZ_CHECK(count == -1);
        return;
    }
    FUZZ_CHECK(count >= 0 && list != nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.emplace_back(SLIBSzListGet(list, i));
    SLIBSzListFree(list);
    FUZZ_CHECK(names == model_names(lines));
}

// entries: "key=value" items separated by ";", with plain keys and one-line values only.
Entries wanted_entries(const std::string &text)
{
    Entries entries;
    // Looping while at <= size also parses the text after the last ";", even when it is empty. For
    // example, "a=1;b;a=2" gives {a: "2"}, since "b" has no "=" and the later "a" wins. Items
    // whose key is not plain, or whose value holds a carriage return, are dropped, so every wanted
    // entry fits on one line.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        const size_t equal = item.find('=');
        if (equal != std::string::npos && storalis::fuzz::plain_key(item.substr(0, equal)) &&
            item.find('\r') == std::string::npos)
            entries[item.substr(0, equal)] = item.substr(equal + 1);
        at = end + 1;
    }
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const storalis::fuzz::ScratchDir dir;
    storalis::fuzz::Input in(data, size);
    const uint8_t op = in.byte();
    const std::string section = in.text('\n');
    const std::string entries_text = in.text('\n');
    const std::string content(in.rest());
    const std::string path = dir.put("sections", content);
    const std::vector<std::string> lines = lines_of(content);

    // Reads are checked against the untouched file first, before any write changes it.
    check_names(path, lines);
    FUZZ_CHECK(read_section(path, section) == model_section(lines, section));
    // A name holding a line break cannot match any header line, so no write is tried with it.
    if (section.find_first_of("\r\n") != std::string::npos)
        return 0;

    // found sets the expected result: 1 when some line is exactly this section's header, and 0
    // otherwise.
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const auto &l) { return is_header_of(l, section); });
    const bool remove = op & 1;
    const Entries wanted = wanted_entries(entries_text);
    SLIBSTRHASH *hash = SLIBSzHashAlloc(0);
    FUZZ_CHECK(hash != nullptr);
    for (const auto &[key, value] : wanted)
        FUZZ_CHECK(SLIBSzHashSetValue(&hash, key.c_str(), value.c_str()) >= 0);
    // Deleting passes no entries. Setting replaces the section's body with exactly the entries
    // held in hash.
    const int result = remove ? SLIBFileModifySection(path.c_str(), section.c_str(), nullptr, nullptr, 0, nullptr)
                              : ErrSLIBFileSetSection(path.c_str(), section.c_str(), nullptr, hash,
                                                      SLIB_SECTION_ENTRY_FORMAT);
    SLIBSzHashFree(hash);
    FUZZ_CHECK(result == (found ? 1 : 0));

    const std::vector<std::string> after = lines_of(dir.get("sections"));
    // Comment lines of a deleted section stay and join the one before it; entries otherwise stay.
    for (const auto &name : model_names(lines))
        if (name != section)
            FUZZ_CHECK(read_section(path, name, false) == model_section(lines, name, false));
    if (!found)
        return 0;
    const Entries now = read_section(path, section, false);
    // now is compared only when setting. After a deletion, no exact header of the section may
    // remain, not even a duplicate one.
    if (remove)
        FUZZ_CHECK(std::none_of(after.begin(), after.end(), [&](const auto &l) { return is_header_of(l, section); }));
    else
        FUZZ_CHECK(now == wanted);
    return 0;
}
