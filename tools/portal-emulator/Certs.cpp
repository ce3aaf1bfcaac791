// A throw-away CA and server certificate for the emulator.
#include "Certs.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace qs::emu {

namespace {

// Deleter overloaded per OpenSSL type, so each unique_ptr alias calls the matching free function
// when it goes out of scope, including on every early return below.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(X509* p) const { X509_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free>;
using CertPtr = std::unique_ptr<X509, Free>;

// Adds one extension parsed from an OpenSSL config-style value such as "critical,CA:FALSE";
// returns false if the value does not parse or the add fails, and frees its own copy either way.
bool addExt(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The issuer and subject certificates are the context that "hash" and "keyid:always" read
    // their key identifiers from, so the issuer must already carry its subject key identifier.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// Valid from notBefore to notAfter, in seconds from now.
CertPtr newCert(EVP_PKEY* key, const char* commonName, long notBefore, long notAfter)
{
    CertPtr cert(X509_new());
    if (!cert)
        return nullptr;
    // A 16-byte random serial, so the certificates made here do not share a serial number under
    // the same issuer.
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    // Clearing the top bit of the big-endian first byte keeps the serial a positive integer when
    // encoded.
    serial[0] &= 0x7f; // positive
    std::unique_ptr<BIGNUM, Free> bn(BN_bin2bn(serial, sizeof serial, nullptr));
    if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert.get())))
        return nullptr;
    // The value 2 means X.509 version 3, the version that can carry extensions.
    X509_set_version(cert.get(), 2);
    // Both bounds are offsets in seconds from now; -3600 makes a certificate valid from an hour
    // ago.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Quillstack Portal Emulator"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The certificate is returned without issuer or signature; callers add those and sign it last.
    if (X509_set_pubkey(cert.get(), key) != 1)
        return nullptr;
    return cert;
}

bool writeFile(const std::string& path, mode_t mode, X509* cert, EVP_PKEY* key)
{
    // The open mode only applies to a newly created file and is reduced by the umask, so fchmod on
    // the next line sets the exact mode on existing files too.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::fchmod(fd, mode);
    // Once fdopen succeeds, fclose closes the descriptor as well.
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        return false;
    }
    // With a certificate only it is written; otherwise the key is written unencrypted.
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    // fclose is checked because buffered data may only fail to write when it is flushed.
    return std::fclose(f) == 0 && ok;
}

constexpr long kDay = 24 * 3600;

// A server certificate for the names in altNames, signed by the CA.
CertPtr serverCert(EVP_PKEY* key, X509* ca, EVP_PKEY* caKey, const char* commonName,
                   const char* altNames, long notBefore, long notAfter)
{
    // Extensions are added before X509_sign, since any change after signing would invalidate the
    // signature.
    CertPtr server = newCert(key, commonName, notBefore, notAfter);
    if (!server)
        return nullptr;
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca));
    if (!addExt(server.get(), ca, NID_basic_constraints, "critical,CA:FALSE") ||
        !addExt(server.get(), ca, NID_key_usage, "critical,digitalSignature,keyEncipherment") ||
        !addExt(server.get(), ca, NID_ext_key_usage, "serverAuth") ||
        !addExt(server.get(), ca, NID_subject_alt_name, altNames) ||
        !addExt(server.get(), ca, NID_subject_key_identifier, "hash") ||
        !addExt(server.get(), ca, NID_authority_key_identifier, "keyid:always") ||
        X509_sign(server.get(), caKey, EVP_sha256()) == 0)
        return nullptr;
    return server;
}

} // namespace

// Returns an empty string on success, else an error message; the mkdir result is not checked, and
// a directory that cannot be used surfaces as a write failure.
std::string makeCerts(const std::string& dir)
{
    ::mkdir(dir.c_str(), 0700);
    // All three server certificates share serverKey; the CA has its own key.
    KeyPtr caKey(EVP_EC_gen("P-256"));
    KeyPtr serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        return "cannot generate keys";

    CertPtr ca = newCert(caKey.get(), "Quillstack Portal Emulator Test CA", -3600, 3650 * kDay);
    if (!ca)
        return "cannot build the CA certificate";
    // Self-signed: issuer equals subject, signed with its own key.
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    if (!addExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !addExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !addExt(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0)
        return "cannot sign the CA certificate";

    // portal.test: a name no resolver knows, which tests reach through a
    // stand-in proxy.
    const char* names = "IP:127.0.0.1,DNS:localhost,DNS:portal.test";
    CertPtr server =
        serverCert(serverKey.get(), ca.get(), caKey.get(), "localhost", names, -3600, 825 * kDay);
    // Two a client must refuse: one that expired yesterday, one for
    // another name.
    CertPtr expired =
        serverCert(serverKey.get(), ca.get(), caKey.get(), "localhost", names, -30 * kDay, -kDay);
    // Signed by the same CA but naming only elsewhere.test, so a client connecting to localhost
    // must reject it.
    CertPtr otherName = serverCert(serverKey.get(), ca.get(), caKey.get(), "elsewhere.test",
                                   "DNS:elsewhere.test", -3600, 825 * kDay);
    if (!server || !expired || !otherName)
        return "cannot sign the server certificates";

    // The CA key is never written, so no further certificates can be signed from these files.
    if (!writeFile(dir + "/ca.pem", 0644, ca.get(), nullptr) ||
        !writeFile(dir + "/server.pem", 0644, server.get(), nullptr) ||
        !writeFile(dir + "/server-expired.pem", 0644, expired.get(), nullptr) ||
        !writeFile(dir + "/server-othername.pem", 0644, otherName.get(), nullptr) ||
        !writeFile(dir + "/server.key", 0600, nullptr, serverKey.get()))
        return "cannot write the certificate files into " + dir;
    return {};
}

} // namespace qs::emu
