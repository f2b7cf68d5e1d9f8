// Temporary directories and whole-file helpers for the configuration file tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sdk/error.h>

namespace conf_test {

// Creates a unique directory under the temporary directory when constructed and removes it
// recursively when destroyed. Copying is deleted, so only one object removes the directory.
class TempDir {
public:
    TempDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "conf-test.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it gets the string's own writable buffer.
        if (mkdtemp(name.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TempDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

    // Names in the directory, to show that no temporary file was left behind.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const auto &entry : std::filesystem::directory_iterator(path_))
            result.push_back(entry.path().filename().string());
        // Sorted, so comparisons do not depend on the order of the directory listing.
        std::sort(result.begin(), result.end());
        return result;
    }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string &path, const std::string &content, mode_t mode = 0644)
{
    // The temporary stream truncates the file, writes to it and closes at the end of this
    // statement, before chmod runs. Write errors are ignored.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    ::chmod(path.c_str(), mode);
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline mode_t file_mode(const std::string &path)
{
    struct stat st {};
    // Returns 0 when stat fails, so a missing file reads as mode 0.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Names parameterised cases after their "name" field.
struct CaseName {
    template <class Info> std::string operator()(const Info &param_info) const { return param_info.param.name; }
};

// A fixture with one temporary directory and the file "file.conf" in it.
class ConfFileTest : public ::testing::Test {
protected:
    // Clears the error code, so each test sees only the codes its own calls set.
    void SetUp() override { SLIBErrorSetCode(0); }
    std::string path() const { return dir_.file("file.conf"); }
    void given(const std::string &content, mode_t mode = 0644) { write_file(path(), content, mode); }
    std::string contents() const { return read_file(path()); }

    // gtest builds a new fixture object for each test, so each test gets a fresh directory.
    TempDir dir_;
};

} // namespace conf_test
