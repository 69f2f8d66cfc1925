/*
 * Makes an EC key and a self-signed certificate in memory, writes the certificate as PEM to a
 * temporary file, and loads certificate and key into a server SSL_CTX. The signature covers the
 * fields and extensions, so all of them are set before signing. The private key goes into the
 * context and not into the file. The destructor frees the context and deletes the file.
 */
#include "LoopbackTls.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace engine::test {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test TLS identity: ") + what + " failed");
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, because it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, "certificate extension");
    // X509_add_ext stores a copy, so the extension made above still has to be freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

TlsIdentity::TlsIdentity() {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key generation");
    std::unique_ptr<X509, CertFree> cert(X509_new());
    Check(cert != nullptr, "certificate");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signing");

    char path[] = "/tmp/gd_loopback_cert_XXXXXX";
    const int fd = ::mkstemp(path);
    Check(fd >= 0, "temporary file");
    certFile_ = path;
    FILE* f = ::fdopen(fd, "w");
    Check(f != nullptr && PEM_write_X509(f, cert.get()) == 1, "writing the certificate");
    std::fclose(f);

    ctx_ = SSL_CTX_new(TLS_server_method());
    Check(ctx_ != nullptr, "TLS context");
    // The context takes its own references, so the local owners can release theirs on return.
    Check(SSL_CTX_use_certificate(ctx_, cert.get()) == 1 && SSL_CTX_use_PrivateKey(ctx_, key.get()) == 1,
          "installing the certificate");
}

TlsIdentity::~TlsIdentity() {
    if (ctx_) SSL_CTX_free(ctx_);
    if (!certFile_.empty()) ::unlink(certFile_.c_str());
}

}  // namespace engine::test
