/*
 * Makes random tokens, hashes text and checks a token's form, with both outputs written as
 * lower-case hex by one shared helper. newToken and isWellFormedToken both take their length from
 * kTokenBytes, so 32 bytes give, and demand, 64 characters.
 */
#include <rankd/Tokens.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace rankd {

namespace {

constexpr std::size_t kTokenBytes = 32;

std::string toHex(const unsigned char* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(count * 2, '0');
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: byte 0x3A becomes '3', then 'a'.
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    return hex;
}

}  // namespace

std::string newToken() {
    std::array<unsigned char, kTokenBytes> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the system's random generator gave no bytes for a token");
    }
    return toHex(bytes.data(), bytes.size());
}

std::string sha256Hex(const std::string& text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    // Only the first length bytes, 32 for SHA-256, are digest; the buffer has room for longer
    // ones.
    return toHex(digest.data(), length);
}

bool isWellFormedToken(const std::string& token) {
    if (token.size() != kTokenBytes * 2) return false;
    for (const char c : token) {
        // Upper-case hex is refused, as toHex never writes it.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace rankd
