/* Pieces the password hashes and the scrambler share. */
#ifndef SDK_PWHASH_PWHASH_INTERNAL_H
#define SDK_PWHASH_PWHASH_INTERNAL_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <sdk/internal/toolkit.h>

namespace slib::pwhash {

/* A password and an output of at least SLIB_SMB_HASH_SIZE bytes; false with the code set. */
SLIB_HIDDEN bool hash_arguments_valid(const char *password, const unsigned char *out, int size);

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
