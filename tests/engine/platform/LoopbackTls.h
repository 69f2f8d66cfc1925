// A throwaway TLS identity for the loopback test server: a fresh key and a
// self-signed certificate for 127.0.0.1, made when the test runs (nothing is
// stored in the tree), with the certificate written to a PEM file the HTTP
// client can be told to trust (HttpRequest::caFile).
#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace engine::test {

class TlsIdentity {
public:
    TlsIdentity();  // throws std::runtime_error when OpenSSL fails
    ~TlsIdentity();
    TlsIdentity(const TlsIdentity&) = delete;
    TlsIdentity& operator=(const TlsIdentity&) = delete;

    SSL_CTX* context() const { return ctx_; }
    // The certificate to trust, as a PEM file (removed with the identity).
    const std::string& certFile() const { return certFile_; }

private:
    SSL_CTX* ctx_ = nullptr;
    std::string certFile_;
};

}  // namespace engine::test
