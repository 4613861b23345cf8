#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace sim
{
struct KeyDeleter { void operator() (EVP_PKEY* key) const { EVP_PKEY_free (key); } };
struct CertificateDeleter { void operator() (X509* certificate) const { X509_free (certificate); } };
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePointer = std::unique_ptr<X509, CertificateDeleter>;

// A fresh certificate authority (P-256, CA:TRUE) and a server certificate it signed, both valid
// for one day from now.
struct CloudCertificates
{
    KeyPointer caKey;
    CertificatePointer caCertificate;
    KeyPointer serverKey;
    CertificatePointer serverCertificate;

    // The server certificate names DNS localhost and, unless left out, IP 127.0.0.1.
    [[nodiscard]] bool make (bool withLoopbackAddress);
    [[nodiscard]] std::string caPem() const;
};
} // namespace sim
