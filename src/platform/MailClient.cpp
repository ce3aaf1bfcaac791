/*
 * Picks the process's mail client: one installed through setMailClient, held by raw pointer and
 * never deleted here, or else a static fallback whose applications throw MailClientError on every
 * call except disconnect.
 */
#include "platform/MailClient.h"

namespace qs {

namespace {

class NoMailApplication : public MailApplication {
public:
    void connect() override { fail(); }
    void connectToNew(const QString&) override { fail(); }
    void disconnect() override {}
    // fail is noreturn, so these overrides need no return value.
    QString version() override { fail(); }
    std::shared_ptr<MailNameSpace> nameSpace(const QString&) override { fail(); }

private:
    [[noreturn]] static void fail()
    {
        throw MailClientError(QStringLiteral("No mail client is available on this system"));
    }
};

MailClient* g_installed = nullptr;

} // namespace

std::unique_ptr<MailApplication> NoMailClient::createApplication()
{
    return std::make_unique<NoMailApplication>();
}

MailClient& mailClient()
{
    static NoMailClient none;
    return g_installed ? *g_installed : none;
}

void setMailClient(MailClient* client)
{
    g_installed = client;
}

} // namespace qs
