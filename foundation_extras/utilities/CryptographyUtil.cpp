/*
 * Turns text or raw bytes into SHA-256 and MD5 digests, all through one template that makes a
 * context, feeds it the input once and returns a fixed-size array. The C-string forms read up to
 * the first zero byte, so data holding zeros must come in as a view.
 */
#include "foundation_extras/utilities/CryptographyUtil.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "foundation/Singleton.h"

namespace QuarnCommon {

namespace {
// `N` must be the algorithm's digest length, 32 for SHA-256 and 16 for MD5: the final call writes
// that many bytes into `out` before `len` is checked.
template <size_t N>
std::array<uint8_t, N> Digest(const EVP_MD* md, std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::array<uint8_t, N> out{};
    unsigned int len = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 || EVP_DigestFinal_ex(ctx.get(), out.data(), &len) != 1 ||
        len != N) {
        throw std::runtime_error("digest failed");
    }
    return out;
}
}  // namespace

std::array<uint8_t, 32> CryptographyUtil::GetSHA256HashBytes(std::string_view input) { return Digest<32>(EVP_sha256(), input); }

std::array<uint8_t, 32> CryptographyUtil::GetSHA256HashBytes(const char* input) {
    if (!input) throw ArgumentNullException("s");
    return GetSHA256HashBytes(std::string_view(input));
}

std::string CryptographyUtil::GetSHA256Hash(std::string_view input) { return ToHex(GetSHA256HashBytes(input)); }

std::string CryptographyUtil::GetSHA256Hash(const char* input) {
    if (!input) throw ArgumentNullException("s");
    return GetSHA256Hash(std::string_view(input));
}

std::array<uint8_t, 16> CryptographyUtil::MD5Bytes(std::string_view bytes) { return Digest<16>(EVP_md5(), bytes); }

}  // namespace QuarnCommon
