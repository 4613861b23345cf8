/*
 * Builds a throwaway certificate chain for TLS on the local machine: a self-signed authority and a
 * server certificate signed with the authority's key. Both go through the same steps of key, bare
 * certificate, issuer, extensions and signature, and the signature must come last because it
 * covers the rest. The authority has to be finished first, since the server certificate takes its
 * issuer name and key identifier from it. The PEM text of the authority is what a client needs in
 * order to accept the server.
 */
#include "CloudCertificates.h"

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace sim
{
namespace
{
constexpr long kValiditySeconds = 24L * 60L * 60L;

KeyPointer makeP256Key()
{
    return KeyPointer (EVP_EC_gen ("P-256"));
}

// The context carries both certificates because some values are computed: "hash" reads the
// subject's public key and "keyid" reads the issuer's key identifier. The public key and issuer
// must therefore be in place before this is called.
bool addExtension (X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb (&context);
    X509V3_set_ctx (&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid (nullptr, &context, nid, value);
    if (extension == nullptr)
        return false;
    // X509_add_ext stores a copy, so the local extension is freed whether or not the call
    // succeeded; -1 appends it.
    const bool added = X509_add_ext (certificate, extension, -1) == 1;
    X509_EXTENSION_free (extension);
    return added;
}

bool setRandomSerial (X509* certificate)
{
    unsigned char bytes[16];
    if (RAND_bytes (bytes, sizeof (bytes)) != 1)
        return false;
    // Clearing the top bit turns 0xff into 0x7f, for example, so the DER integer needs no extra
    // leading zero byte and stays within 16 bytes.
    bytes[0] &= 0x7f;   // a positive serial
    BIGNUM* number = BN_bin2bn (bytes, sizeof (bytes), nullptr);
    if (number == nullptr)
        return false;
    const bool set = BN_to_ASN1_INTEGER (number, X509_get_serialNumber (certificate)) != nullptr;
    BN_free (number);
    return set;
}

// Leaves the issuer and the signature to the caller. The certificate takes its own reference to
// the key, so the caller's key pointer stays the owner of its own.
CertificatePointer makeCertificate (EVP_PKEY* subjectKey, const char* commonName)
{
    CertificatePointer certificate (X509_new());
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    if (certificate == nullptr || X509_set_version (certificate.get(), 2) != 1 || ! setRandomSerial (certificate.get()))
        return nullptr;
    X509_gmtime_adj (X509_getm_notBefore (certificate.get()), 0);
    X509_gmtime_adj (X509_getm_notAfter (certificate.get()), kValiditySeconds);
    X509_NAME* name = X509_get_subject_name (certificate.get());
    X509_NAME_add_entry_by_txt (name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*> (commonName), -1, -1, 0);
    if (X509_set_pubkey (certificate.get(), subjectKey) != 1)
        return nullptr;
    return certificate;
}
} // namespace

bool CloudCertificates::make (bool withLoopbackAddress)
{
    caKey = makeP256Key();
    serverKey = makeP256Key();
    if (caKey == nullptr || serverKey == nullptr)
        return false;

    caCertificate = makeCertificate (caKey.get(), "Cloud stand-in test CA");
    // Issuer equal to subject makes this certificate self-signed. The subject key identifier is
    // added here because "keyid:always" below fails without one to copy.
    if (caCertificate == nullptr
        || X509_set_issuer_name (caCertificate.get(), X509_get_subject_name (caCertificate.get())) != 1
        || ! addExtension (caCertificate.get(), caCertificate.get(), NID_basic_constraints, "critical,CA:TRUE")
        || ! addExtension (caCertificate.get(), caCertificate.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
        || ! addExtension (caCertificate.get(), caCertificate.get(), NID_subject_key_identifier, "hash")
        || X509_sign (caCertificate.get(), caKey.get(), EVP_sha256()) == 0)
        return false;

    serverCertificate = makeCertificate (serverKey.get(), "localhost");
    // Without the IP entry, a client that checks names accepts the server as localhost but refuses
    // it as 127.0.0.1.
    const char* names = withLoopbackAddress ? "DNS:localhost,IP:127.0.0.1" : "DNS:localhost";
    return serverCertificate != nullptr
        && X509_set_issuer_name (serverCertificate.get(), X509_get_subject_name (caCertificate.get())) == 1
        && addExtension (serverCertificate.get(), caCertificate.get(), NID_basic_constraints, "critical,CA:FALSE")
        && addExtension (serverCertificate.get(), caCertificate.get(), NID_subject_alt_name, names)
        && addExtension (serverCertificate.get(), caCertificate.get(), NID_ext_key_usage, "serverAuth")
        && addExtension (serverCertificate.get(), caCertificate.get(), NID_authority_key_identifier, "keyid:always")
        && X509_sign (serverCertificate.get(), caKey.get(), EVP_sha256()) != 0;
}

std::string CloudCertificates::caPem() const
{
    BIO* memory = BIO_new (BIO_s_mem());
    if (memory == nullptr)
        return {};
    std::string pem;
    if (PEM_write_bio_X509 (memory, caCertificate.get()) == 1)
    {
        char* data = nullptr;
        // The pointer refers to the BIO's own buffer, so the text is copied before BIO_free.
        const long size = BIO_get_mem_data (memory, &data);
        if (size > 0)
            pem.assign (data, (size_t) size);
    }
    BIO_free (memory);
    return pem;
}
} // namespace sim
