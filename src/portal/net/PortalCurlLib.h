#pragma once

// libcurl and the OpenSSL calls its TLS runs on, loaded at run time, and
// the CA store every connection shares: for PortalCurlTransfer.cpp.

#include <QByteArray>
#include <QString>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

namespace qs::curl_detail {

// libcurl is opened on the first request rather than linked: it
// brings some thirty libraries (Kerberos, LDAP, GnuTLS, SSH, ...) whose
// loading and relocation would otherwise delay every start of the program.
// OpenSSL's few calls come from the libraries libcurl has loaded, so they
// are the ones its TLS runs on.
struct CurlLib {
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_reset) easy_reset = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_multi_init) multi_init = nullptr;
    decltype(&::curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&::curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&::curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&::curl_multi_perform) multi_perform = nullptr;
    decltype(&::curl_multi_poll) multi_poll = nullptr;
    decltype(&::curl_multi_wakeup) multi_wakeup = nullptr;
    decltype(&::curl_multi_info_read) multi_info_read = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::SSL_CTX_ctrl) ssl_ctx_ctrl = nullptr;
    decltype(&::SSL_CTX_set1_cert_store) ssl_ctx_set1_cert_store = nullptr;
    decltype(&::X509_STORE_new) x509_store_new = nullptr;
    decltype(&::X509_STORE_free) x509_store_free = nullptr;
    decltype(&::X509_STORE_set_default_paths) x509_store_set_default_paths = nullptr;
    decltype(&::X509_STORE_load_file) x509_store_load_file = nullptr;
    bool loaded = false;
    QString error;
};

// Loaded (and initialised) once, by whichever thread first needs it.
const CurlLib& curlLib();

// The system's CA certificates (OpenSSL's default bundle and hashed
// folder, as Qt trusted them) with the extra file's, read once and shared
// by every connection until the extra file changes: reading the system's
// some hundred certificates per connection would cost more than a small
// file's transfer. The folder is read lazily, one issuer at a time.
class TrustedCaStores {
public:
    // Brings the store up to date with the extra file (empty: none); true
    // when that file's certificates are in it.
    bool refresh(const QByteArray& extraFile);
    // Gives the context the store; false when none could be made.
    bool installInto(SSL_CTX* ctx, const QByteArray& extraFile);

private:
    struct Stamp {
        QByteArray file;
        qint64 size = -1;
        qint64 modifiedMs = 0;
        bool operator==(const Stamp&) const = default;
    };

    bool refreshLocked(const QByteArray& file);

    std::mutex m_mutex;
    X509_STORE* m_store = nullptr; // kept for the rest of the process
    bool m_extraLoaded = false;
    Stamp m_stamp;
};

// The one store of the process.
TrustedCaStores& trustedCaStores();

} // namespace qs::curl_detail
