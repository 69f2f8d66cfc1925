// SHA-256 and MD5 digests through OpenSSL; every call uses its own hasher,
// so digests may be taken from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace QuarnCommon {

class CryptographyUtil {
public:
    // 64 lower-case hexadecimal digits of the SHA-256 digest of the text's
    // UTF-8 bytes; a null text throws ArgumentNullException.
    static std::string GetSHA256Hash(const char* input);
    static std::string GetSHA256Hash(std::string_view input);
    static std::array<uint8_t, 32> GetSHA256HashBytes(const char* input);
    static std::array<uint8_t, 32> GetSHA256HashBytes(std::string_view input);
    static std::array<uint8_t, 16> MD5Bytes(std::string_view bytes);
    // Two lower-case hexadecimal digits per byte.
    template <size_t N>
    static std::string ToHex(const std::array<uint8_t, N>& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        out.reserve(N * 2);
        for (uint8_t b : bytes) {
            out += digits[b >> 4];
            out += digits[b & 15];
        }
        return out;
    }
};

}  // namespace QuarnCommon
