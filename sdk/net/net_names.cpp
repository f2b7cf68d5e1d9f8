#include <sdk/error.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "net_internal.h"

namespace slib::net {

namespace {

/* /proc/net/dev is read with a line buffer of this size. */
constexpr int kLineSize = 512;

/* Reads one line into buf (at most kLineSize - 1 characters) and drops the
 * rest of a longer line, so its tail is never taken for a line of its own.
 * False at end of file or on a read error. */
bool read_line(FILE *in, char (&buf)[kLineSize])
{
    if (!std::fgets(buf, sizeof(buf), in))
        return false;
    if (!std::strchr(buf, '\n')) {
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n') {
        }
    }
    return true;
}

/* The name of a "  eth0: 1234 ..." line, or empty when the line has none. */
std::string_view name_of_line(std::string_view line)
{
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return {};
    std::string_view name = line.substr(0, colon);
    size_t start = name.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    name.remove_prefix(start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.remove_suffix(1);
    return name;
}

}  // namespace

bool valid_ifname(std::string_view name) noexcept
{
    if (name.empty() || name.size() >= KIVO_NET_IFNAME_MAX || name == "." || name == "..")
        return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || u <= ' ' || u == 0x7F)
            return false;
    }
    return true;
}

int read_interface_names(const char *path, std::vector<std::string> &names)
{
    names.clear();
    File in(std::fopen(path, "r"));
    if (!in) {
        SLIB_ERR(ERR_OPEN_FAILED);
        return -1;
    }
    char line[kLineSize];
    for (int header = 0; header < 2 && read_line(in.get(), line); ++header) {
    }
    while (read_line(in.get(), line)) {
        std::string_view name = name_of_line(std::string_view(line, std::strlen(line)));
        if (names.size() < kMaxInterfaceNames && valid_ifname(name))
            names.emplace_back(name);
    }
    if (std::ferror(in.get())) {
        SLIB_ERR(ERR_READ_FAILED);
        return -1;
    }
    return 0;
}

std::string ifcfg_path(std::string_view name)
{
    std::string path(kIfcfgPrefix);
    path.append(name);
    return path;
}

}  // namespace slib::net
