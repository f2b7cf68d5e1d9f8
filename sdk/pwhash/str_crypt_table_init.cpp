/*
 * Builds the three rotor tables from a seed derived from the DES crypt of the fixed key and salt.
 * The 13-character crypt text is folded into a 32-bit seed. A linear step, taken modulo 65521,
 * then drives a shuffle of forward from the top index down, together with the pairing of reflect
 * entries. inverse is filled last from the finished forward table.
 */
#include <crypt.h>

#include <cstring>
#include <memory>

#include <sdk/error.h>

#include "pwhash_internal.h"

namespace slib::pwhash {

namespace {

constexpr size_t kSeedTextLength = 13;
constexpr uint32_t kSeedModulus = 65521;

/* The 13-character seed text: the DES crypt of the fixed key. */
bool seed_text(char (&text)[kSeedTextLength])
{
    auto data = std::make_unique<crypt_data>();
    const char *hashed = crypt_r(kStrCryptKey, kStrCryptSalt, data.get());
    // A result starting with '*' is crypt's failure text, and a short result would leave the seed
    // text incomplete.
    if (!hashed || hashed[0] == '*' || std::strlen(hashed) < kSeedTextLength)
        return false;
    std::memcpy(text, hashed, kSeedTextLength);
    return true;
}

void pair_reflector(Rotor &reflect, std::array<bool, kRotorSize> &set, size_t k, uint32_t r)
{
    // Entry 0 and entries already paired are skipped, so each entry is paired at most once.
    if (set[k] || k == 0)
        return;
    // The second byte of r picks a partner below k, and the loop probes upward, wrapping at k, to
    // the next unpaired entry.
    size_t j = ((r >> 8) & 0xFF) % k;
    while (set[j])
        j = (j + 1) % k;
    reflect[k] = static_cast<uint8_t>(j);
    reflect[j] = static_cast<uint8_t>(k);
    set[k] = set[j] = true;
}

} // namespace

int str_crypt_table_init(Rotors &rotors)
{
    char text[kSeedTextLength];
    if (!seed_text(text)) {
        SLIB_ERR(ERR_SYSTEM);
        return -1;
    }
    uint32_t seed = kStrCryptSeedStart;
    // Unsigned arithmetic wraps modulo 2^32, so the fold is the same on every run.
    for (size_t i = 0; i < kSeedTextLength; ++i)
        seed = seed * static_cast<unsigned char>(text[i]) + static_cast<uint32_t>(i);
    // Entries of the reflector that are paired; an entry paired with 0 holds 0.
    std::array<bool, kRotorSize> set{};
    for (size_t i = 0; i < kRotorSize; ++i) {
        rotors.forward[i] = static_cast<uint8_t>(i);
        rotors.reflect[i] = 0;
    }
    for (size_t i = 0; i < kRotorSize; ++i) {
        seed = 5 * seed + static_cast<unsigned char>(text[i % kSeedTextLength]);
        const uint32_t r = seed % kSeedModulus;
        const size_t k = kRotorSize - 1 - i;
        // Swapping index k with an index in 0..k, for k from 255 down to 0, leaves forward a
        // permutation of 0-255.
        std::swap(rotors.forward[k], rotors.forward[(r & 0xFF) % (k + 1)]);
        pair_reflector(rotors.reflect, set, k, r);
    }
    for (size_t i = 0; i < kRotorSize; ++i)
        rotors.inverse[rotors.forward[i]] = static_cast<uint8_t>(i);
    return 0;
}

} // namespace slib::pwhash
