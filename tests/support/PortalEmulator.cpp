/*
 * Runs the portal emulator as a child process for tests and talks to it over HTTPS. Certificates
 * are made once per test process by running the emulator with --make-certs into a temporary folder
 * owned by a function-local static. Each PortalEmulator then starts the binary with those files on
 * port 0, reads the chosen port from its first output line and optionally posts a seed. Every
 * later call (seed, faults, log, state) goes through control, which builds one TLS client on first
 * use that trusts that folder's CA. RequestLog wraps the logged requests as a JSON array and
 * filters or formats them.
 */
#include "support/PortalEmulator.h"

#include "support/PeerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QProcess>

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qs::test {

namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // An unset or empty variable gives the fallback.
    return v && *v ? v : fallback;
}

QString emulatorBinary()
{
    return QString::fromStdString(envOr("QS_TEST_BINARY_DIR", ".") + "/tools/portal-emulator/" +
                                  envOr("QS_TEST_EMULATOR", "qs-portal-emulator"));
}

// One CA and server certificate per test process, removed at exit.
struct CertFolder {
    std::string dir;
    CertFolder()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "qs-emu-certs-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder, so tmpl must be a writable
        // copy.
        if (!::mkdtemp(tmpl.data()))
            throw std::runtime_error("cannot create a folder for the emulator's certificates");
        dir = tmpl;
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(emulatorBinary(), {QStringLiteral("--make-certs"), QString::fromStdString(dir)});
        // A time-out, a crash and a nonzero exit all throw, out of the first certs() call and so
        // out of the PortalEmulator constructor.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            throw std::runtime_error("qs-portal-emulator --make-certs failed: " +
                                     p.errorString().toStdString());
    }
    ~CertFolder()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during static destruction
        // at exit.
        std::filesystem::remove_all(dir, ec);
    }
};

const CertFolder& certs()
{
    // Built on first use, so certificates are made only when some test starts an emulator, and
    // removed once when the process exits.
    static CertFolder folder;
    return folder;
}

} // namespace

PortalEmulator::PortalEmulator(const std::string& seedJson, int idleSeconds,
                               ServerCertificate certificate)
    : m_idleSeconds(idleSeconds)
{
    const std::string dir = certs().dir;
    // The choice changes only the certificate file; all three are served with the same server.key.
    const std::string cert = certificate == ServerCertificate::Expired     ? "/server-expired.pem"
                             : certificate == ServerCertificate::OtherName ? "/server-othername.pem"
                                                                           : "/server.pem";
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The emulator must not outlive a test process that dies.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Port 0 lets the emulator pick a free port, which it reports on its first output line.
    QStringList args{QStringLiteral("--cert"), QString::fromStdString(dir + cert),
                     QStringLiteral("--key"),  QString::fromStdString(dir + "/server.key"),
                     QStringLiteral("--port"), QStringLiteral("0")};
    if (idleSeconds > 0)
        args << QStringLiteral("--idle-seconds") << QString::number(idleSeconds);
    m_process->start(emulatorBinary(), args);
    if (!m_process->waitForStarted(test::processWaitMs()))
        throw std::runtime_error("cannot start " + emulatorBinary().toStdString());
    QByteArray line;
    // Collects the first full line of output; when no more data arrives within the wait budget it
    // gives up, and line is left without a newline.
    while (!line.endsWith('\n')) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(test::processWaitMs()))
            break;
        if (m_process->canReadLine())
            line = m_process->readLine();
    }
    // The constructor throws here, so the destructor never runs; the child is killed and reaped
    // here instead.
    if (!line.startsWith("LISTENING ")) {
        m_process->kill();
        m_process->waitForFinished(5000);
        throw std::runtime_error("the portal emulator did not start listening");
    }
    // Skips the 10 characters of "LISTENING "; for "LISTENING 41234\n" the port is 41234.
    m_port = line.mid(10).trimmed().toInt();
    // An empty seed skips the reset and keeps the state the emulator starts with.
    if (!seedJson.empty())
        reset(seedJson);
}

PortalEmulator::~PortalEmulator()
{
    // The control client is dropped first, with its connection, while the server still runs.
    m_client.reset();
    if (m_process->state() != QProcess::NotRunning) {
        // SIGTERM lets the emulator end by itself, so its exit code (and any sanitizer report) can
        // be checked below; kill is only the fallback.
        m_process->terminate();
        if (!m_process->waitForFinished(test::processWaitMs())) {
            ADD_FAILURE() << "the portal emulator did not stop on SIGTERM";
            m_process->kill();
            m_process->waitForFinished(5000);
            return;
        }
    }
    // A crash or a sanitizer report in the emulator is a failure of the test.
    EXPECT_EQ(m_process->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process->exitCode(), 0) << "the portal emulator failed; see its messages above";
}

QString PortalEmulator::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString PortalEmulator::caFile() const
{
    return QString::fromStdString(certs().dir + "/ca.pem");
}

nlohmann::json PortalEmulator::control(const std::string& verb, const std::string& path,
                                       const std::string& body) const
{
    if (!m_client) {
        // Created on the first control request, inside a const method, which is why the member is
        // mutable.
        m_client = std::make_unique<httplib::SSLClient>("127.0.0.1", m_port);
        m_client->set_ca_cert_path(caFile().toStdString().c_str());
        m_client->enable_server_certificate_verification(true);
        m_client->set_connection_timeout(10);
        m_client->set_read_timeout(60);
        // A connection the emulator closes while idle would fail the next
        // control request: with a short idle time each gets its own.
        m_client->set_keep_alive(m_idleSeconds == 0);
    }
    httplib::SSLClient& client = *m_client;
    const char* type = "application/json";
    // Checked before any request, so an unknown verb never reaches the server.
    if (verb != "GET" && verb != "POST" && verb != "PUT" && verb != "DELETE")
        throw std::invalid_argument("unknown verb " + verb);
    httplib::Result r = verb == "GET"    ? client.Get(path)
                        : verb == "POST" ? client.Post(path, body, type)
                        : verb == "PUT"  ? client.Put(path, body, type)
                                         : client.Delete(path, body, type);
    if (!r)
        throw std::runtime_error(verb + " " + path + " reached no reply from the emulator: " +
                                 httplib::to_string(r.error()));
    // Parsed without exceptions: a body that is not JSON, such as an HTML page, is returned as the
    // raw string.
    nlohmann::json reply = nlohmann::json::parse(r->body, nullptr, false);
    if (reply.is_discarded())
        reply = r->body;
    // Only control endpoints must answer 200; an error status on a portal path comes back as a
    // reply for the test to inspect.
    if (path.rfind("/_emulator/", 0) == 0 && r->status != 200)
        throw std::runtime_error(verb + " " + path + " failed: " + r->body);
    return reply;
}

nlohmann::json PortalEmulator::requestLog() const
{
    return control("GET", "/_emulator/requests");
}

bool PortalEmulator::hasLogged(const std::string& path) const
{
    // Fetches the whole log on each call; an entry without a path compares as an empty string.
    for (const nlohmann::json& r : requestLog())
        if (r.value("path", std::string()) == path)
            return true;
    return false;
}

void PortalEmulator::clearRequestLog()
{
    control("DELETE", "/_emulator/requests");
}

RequestLog PortalEmulator::takeLog()
{
    // Read before the clear, so the returned object holds the entries that the clear removes.
    RequestLog log = readLog();
    clearRequestLog();
    return log;
}

QStringList RequestLog::lines(bool withStatus) const
{
    QStringList out;
    for (const nlohmann::json& r : m_entries) {
        // verb and path must be strings, and status an integer when withStatus is set; get throws
        // type_error on a field of another type.
        std::string line = r["verb"].get<std::string>() + " " + r["path"].get<std::string>();
        if (withStatus)
            line += " " + std::to_string(r["status"].get<int>());
        out.append(QString::fromStdString(line));
    }
    return out;
}

RequestLog RequestLog::with(std::string_view verb, std::string_view pathEnd) const
{
    nlohmann::json out = nlohmann::json::array();
    // An empty pathEnd matches every path, since any string ends with the empty string; for
    // example with("POST") keeps every POST.
    for (const nlohmann::json& r : m_entries)
        if ((verb.empty() || r["verb"].get_ref<const std::string&>() == verb) &&
            r["path"].get_ref<const std::string&>().ends_with(pathEnd))
            out.push_back(r);
    return RequestLog(std::move(out));
}

QStringList RequestLog::paths() const
{
    QStringList out;
    for (const nlohmann::json& r : m_entries)
        out.append(QString::fromStdString(r["path"].get<std::string>()));
    return out;
}

QList<nlohmann::json> RequestLog::bodies() const
{
    QList<nlohmann::json> out;
    for (const nlohmann::json& r : m_entries)
        out.append(nlohmann::json::parse(r["body"].get<std::string>(), nullptr, false));
    return out;
}

nlohmann::json PortalEmulator::outbox() const
{
    return control("GET", "/_emulator/outbox");
}

nlohmann::json PortalEmulator::state() const
{
    return control("GET", "/_emulator/state");
}

void PortalEmulator::reset(const std::string& seedJson)
{
    control("POST", "/_emulator/reset", seedJson);
}

void PortalEmulator::injectFault(const nlohmann::json& fault)
{
    control("POST", "/_emulator/faults", fault.dump());
}

std::string PortalEmulator::demoSeed()
{
    // Read from the source tree, not the build tree, relative to the current folder when
    // QS_TEST_SOURCE_DIR is unset.
    const std::string path =
        envOr("QS_TEST_SOURCE_DIR", ".") + "/tools/portal-emulator/demo-seed.json";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream ss;
    // Copies the whole file, its bytes left unchanged by binary mode.
    ss << in.rdbuf();
    return ss.str();
}

} // namespace qs::test
