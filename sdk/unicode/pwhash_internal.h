/* Pieces the password hashes and the scrambler share inside the Unicode area. */
#ifndef SDK_UNICODE_PWHASH_INTERNAL_H
#define SDK_UNICODE_PWHASH_INTERNAL_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <sdk/internal/toolkit.h>

namespace slib::pwhash {

/* The value of key in a key=value settings file: the first line whose key
 * (trimmed) matches, its value trimmed of spaces and one pair of double
 * quotes; comment lines ("#", ";") skipped. 1 found, 0 not found (or no
 * value), -1 when the file cannot be read (code set). The Unicode layer lies
 * below the configuration files' area, so it reads its one setting itself. */
SLIB_HIDDEN int read_setting(const char *path, std::string_view key, std::string &value);

/* The built-in secret of the scrambler. Every program that reads a stored
 * scrambled value rebuilds the rotors from these, so they never change:
 * a different value makes every stored text unreadable. */
inline constexpr const char *kStrCryptKey = "Kivo#Rot";
inline constexpr const char *kStrCryptSalt = "kv";
inline constexpr uint32_t kStrCryptSeedStart = 123;

constexpr size_t kRotorSize = 256;
using Rotor = std::array<uint8_t, kRotorSize>;
struct Rotors {
    Rotor forward{};  // a permutation of 0-255
    Rotor reflect{};  // pairs every entry with another
    Rotor inverse{};  // the inverse of forward
};

/* Builds the rotors from the fixed key; 0, or -1 with the code set when the
 * C library's crypt cannot produce the seed text. */
SLIB_HIDDEN int str_crypt_table_init(Rotors &rotors);

} // namespace slib::pwhash

#endif
