/*
 * Loads libcurl and the OpenSSL calls it uses at run time, once per process, and keeps the shared
 * CA store. curlLib() resolves every pointer on first use and initialises curl only when all
 * resolved; otherwise loaded stays false with the dlerror text. TrustedCaStores rebuilds its store
 * under a mutex only when the extra file's path, size or modification time changes.
 */
#include "portal/net/PortalCurlLib.h"

#include "portal/net/PortalTransportDetail.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace qs::curl_detail {

namespace {

// Stores the symbol's address cast to the pointer type; false when dlsym finds no such name.
template <typename F> bool resolve(void* library, const char* name, F& fn)
{
    fn = reinterpret_cast<F>(dlsym(library, name));
    return fn != nullptr;
}

CurlLib loadCurl()
{
    CurlLib lib;
    void* curl = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    // Each library is opened only if the one before it opened, so the chain stops at the first
    // failure and dlerror still reports that one.
    void* ssl = curl ? dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL) : nullptr;
    void* crypto = ssl ? dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!crypto) {
        lib.error = QStringLiteral("libcurl could not be loaded: %1")
                        .arg(QString::fromLocal8Bit(dlerror()));
        return lib;
    }
    // The libraries stay loaded for the rest of the process.
    lib.loaded =
        resolve(curl, "curl_global_init", lib.global_init) &&
        resolve(curl, "curl_easy_init", lib.easy_init) &&
        resolve(curl, "curl_easy_cleanup", lib.easy_cleanup) &&
        resolve(curl, "curl_easy_reset", lib.easy_reset) &&
        resolve(curl, "curl_easy_setopt", lib.easy_setopt) &&
        resolve(curl, "curl_easy_getinfo", lib.easy_getinfo) &&
        resolve(curl, "curl_easy_strerror", lib.easy_strerror) &&
        resolve(curl, "curl_multi_init", lib.multi_init) &&
        resolve(curl, "curl_multi_cleanup", lib.multi_cleanup) &&
        resolve(curl, "curl_multi_add_handle", lib.multi_add_handle) &&
        resolve(curl, "curl_multi_remove_handle", lib.multi_remove_handle) &&
        resolve(curl, "curl_multi_perform", lib.multi_perform) &&
        resolve(curl, "curl_multi_poll", lib.multi_poll) &&
        resolve(curl, "curl_multi_wakeup", lib.multi_wakeup) &&
        resolve(curl, "curl_multi_info_read", lib.multi_info_read) &&
        resolve(curl, "curl_slist_append", lib.slist_append) &&
        resolve(curl, "curl_slist_free_all", lib.slist_free_all) &&
        resolve(ssl, "SSL_CTX_ctrl", lib.ssl_ctx_ctrl) &&
        resolve(ssl, "SSL_CTX_set1_cert_store", lib.ssl_ctx_set1_cert_store) &&
        resolve(crypto, "X509_STORE_new", lib.x509_store_new) &&
        resolve(crypto, "X509_STORE_free", lib.x509_store_free) &&
        resolve(crypto, "X509_STORE_set_default_paths", lib.x509_store_set_default_paths) &&
        resolve(crypto, "X509_STORE_load_file", lib.x509_store_load_file);
    // The && chain stops at the first missing symbol, so dlerror names that one.
    if (!lib.loaded) {
        lib.error = QStringLiteral("libcurl could not be loaded: %1")
                        .arg(QString::fromLocal8Bit(dlerror()));
        return lib;
    }
    // Reached only with every pointer resolved, and only once, since curlLib's static is
    // initialised once.
    lib.global_init(CURL_GLOBAL_DEFAULT);
    return lib;
}

} // namespace

const CurlLib& curlLib()
{
    // A function-local static is initialised once even when threads race, so concurrent first
    // requests load the libraries once.
    static const CurlLib lib = loadCurl();
    return lib;
}

bool TrustedCaStores::refresh(const QByteArray& extraFile)
{
    std::lock_guard lock(m_mutex);
    return refreshLocked(extraFile);
}

bool TrustedCaStores::installInto(SSL_CTX* ctx, const QByteArray& extraFile)
{
    std::lock_guard lock(m_mutex);
    // The store is rebuilt here when the stamp differs, so a changed extra file takes effect at
    // the next connection.
    refreshLocked(extraFile);
    if (!m_store)
        return false;
    // The context takes a reference of its own.
    curlLib().ssl_ctx_set1_cert_store(ctx, m_store);
    return true;
}

bool TrustedCaStores::refreshLocked(const QByteArray& file)
{
    const CurlLib& lib = curlLib();
    // With no extra file, size stays -1 and modifiedMs 0, so two such stamps always compare equal.
    Stamp stamp{file};
    if (!file.isEmpty()) {
        const QFileInfo info(QFile::decodeName(file));
        stamp.size = info.size();
        stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    }
    if (m_store && stamp == m_stamp)
        return m_extraLoaded;
    X509_STORE* store = lib.x509_store_new();
    // A failed allocation returns before the old store is freed, leaving the previous store in
    // use.
    if (!store)
        return false;
    lib.x509_store_set_default_paths(store);
    m_extraLoaded = !file.isEmpty() && lib.x509_store_load_file(store, file.constData()) == 1;
    if (!file.isEmpty() && !m_extraLoaded)
        qCWarning(lcTransport) << "no CA certificates read from" << QFile::decodeName(file);
    if (m_store)
        lib.x509_store_free(m_store);
    m_store = store;
    m_stamp = stamp;
    return m_extraLoaded;
}

TrustedCaStores& trustedCaStores()
{
    // Allocated and never deleted, so the store is not torn down during static destruction at
    // exit.
    static TrustedCaStores* stores = new TrustedCaStores;
    return *stores;
}

} // namespace qs::curl_detail
