// qs_bench_transfer: uploads and then downloads one large file through
// PortalTransport against the portal emulator, and does the same with curl
// against the same emulator and file, and prints the throughput of both, the
// ratio (curl's time / ours: above 1 means we are faster) and our peak
// resident memory above the idle level of the process doing the transfer.
//
//   qs_bench_transfer [--size MiB] [--rounds N] [--dir DIR] [--emulator PATH] [--curl PATH]
//
// --dir holds the source file, the emulator's stored copies and the
// downloads (default /dev/shm when writable, else the temporary folder).
//
// Both sides are whole processes: ours is this program started again in its
// child mode (one transfer through PortalTransport, TLS set-up included, as
// curl's), so both pay for process start, handshake and teardown alike. The
// file is generated (pseudo-random, so nothing compresses or dedups) and
// every copy that comes back is checked by size and a 64-bit checksum. Each
// round runs ours and curl back to back, alternating which goes first; the
// figures are medians over the rounds, the ratio the median of the per-round
// ratios. The emulator's CPU time per transfer is shown too: when it is near
// the wall time, the emulator, not the client, sets the pace.
#include "portal/PortalCore.h"
#include "portal/net/PortalUrls.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qs::bench {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kChunk = kMiB;

// Memory-backed when the system has it, so the disk's write-back does not
// decide the figures.
QString defaultDir()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

struct Options {
    qint64 sizeMiB = 1024;
    int rounds = 5;
    QString dir = defaultDir();
    QString emulator = QStringLiteral(QS_EMULATOR_PATH);
    QString curl = QStringLiteral("curl");
};

[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// 64-bit FNV-1a over 8-byte words (the tail zero-padded): cheap enough to run
// over a GiB in well under a second, and any changed, lost or moved word shows.
class Checksum {
public:
    void add(const char* data, qint64 n)
    {
        qint64 i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 w;
            std::memcpy(&w, data + i, 8);
            mix(w);
        }
        if (i < n) {
            quint64 w = 0;
            std::memcpy(&w, data + i, static_cast<size_t>(n - i));
            mix(w);
        }
    }
    quint64 value() const { return m_h; }

private:
    void mix(quint64 w)
    {
        m_h ^= w;
        m_h *= 0x100000001b3ULL;
    }
    quint64 m_h = 0xcbf29ce484222325ULL;
};

// Writes size bytes of xorshift output; returns their checksum.
quint64 generateFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot create " + path.toStdString() + ": " + f.errorString().toStdString());
    std::vector<quint64> buf(kChunk / 8);
    quint64 s = 0x9e3779b97f4a7c15ULL;
    Checksum sum;
    for (qint64 done = 0; done < size;) {
        for (quint64& w : buf) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            w = s;
        }
        const qint64 n = std::min(kChunk, size - done);
        const char* p = reinterpret_cast<const char*>(buf.data());
        sum.add(p, n);
        if (f.write(p, n) != n)
            fail("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
        done += n;
    }
    if (!f.flush())
        fail("cannot write " + path.toStdString());
    return sum.value();
}

// The size and checksum of a file as it is on disk.
std::pair<qint64, quint64> fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("cannot read " + path.toStdString());
    std::vector<char> buf(kChunk);
    Checksum sum;
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(buf.data(), kChunk);
        if (n < 0)
            fail("cannot read " + path.toStdString());
        if (n == 0)
            break;
        sum.add(buf.data(), n);
        total += n;
    }
    return {total, sum.value()};
}

// A "Vm...:  <n> kB" line of /proc/<pid>/status, in bytes.
qint64 procStatusBytes(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray want = QByteArray(key) + ':';
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
        if (line.startsWith(want))
            return line.mid(want.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts a new peak (VmHWM) at the current resident size. False when the
// kernel refuses, in which case the peak covers the whole run.
bool resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

double cpuSeconds(int who)
{
    rusage u{};
    ::getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc/<pid>/stat.
double processCpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> rest = all.mid(all.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13)
        return 0;
    const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return (rest[11].toDouble() + rest[12].toDouble()) / ticks; // utime, stime
}

// The emulator as a child process on 127.0.0.1 and a free port.
class Emulator {
public:
    Emulator(const QString& program, const QString& certDir)
    {
        QProcess certs;
        certs.setProcessChannelMode(QProcess::ForwardedChannels);
        certs.start(program, {QStringLiteral("--make-certs"), certDir});
        if (!certs.waitForFinished(60000) || certs.exitStatus() != QProcess::NormalExit ||
            certs.exitCode() != 0)
            fail("cannot make certificates with " + program.toStdString());
        m_caFile = certDir + QStringLiteral("/ca.pem");

        // Its stored files go into the benchmark's folder, next to ours.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), QFileInfo(certDir).path());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start(program, {QStringLiteral("--cert"), certDir + QStringLiteral("/server.pem"),
                                  QStringLiteral("--key"), certDir + QStringLiteral("/server.key"),
                                  QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray line;
        while (!line.endsWith('\n') && m_process.waitForReadyRead(30000))
            line += m_process.readLine();
        if (!line.startsWith("LISTENING "))
            fail("the emulator did not start listening");
        m_port = line.mid(10).trimmed().toInt();
    }
    ~Emulator()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    const QString& caFile() const { return m_caFile; }
    double cpuSeconds() const { return processCpuSeconds(m_process.processId()); }

private:
    QProcess m_process;
    QString m_caFile;
    int m_port = 0;
};

struct Sample {
    double wallSeconds = 0;
    double clientCpu = 0;
    double emulatorCpu = 0;
    qint64 peakAboveIdle = -1; // ours only
};

double mibPerSecond(qint64 bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / kMiB / seconds : 0;
}

class Bench {
public:
    Bench(const Options& o, const QString& work)
        : m_opt(o), m_work(work), m_emu(o.emulator, work + QStringLiteral("/certs"))
    {
        PortalConfig config = defaultPortalConfig();
        config.apiHost = m_emu.host();
        config.caFile = m_emu.caFile();
        m_session = std::make_shared<PortalSession>();
        // The client reads its settings file when it is made, so the
        // credentials go in afterwards.
        m_client = std::make_unique<TRaRavadu>(m_session, config);
        m_session->PortalUserName = QStringLiteral("owner");
        m_session->PortalPassword = QStringLiteral("owner-pass");
        m_session->PortalAccessToken = m_client->RequestAccessToken();
        if (m_session->PortalAccessToken.isEmpty())
            fail("sign-in failed: " + m_client->transport().lastResult().errorText.toStdString());
        m_session->PortalAccount = m_client->RequestAccount();
        m_session->PortalGroupID = m_client->RequestGroup();
        if (m_session->PortalAccount.ID == 0 || m_session->PortalGroupID.isEmpty())
            fail("the account or group could not be read");
    }

    // True when every goal is met.
    bool run()
    {
        const qint64 size = m_opt.sizeMiB * kMiB;
        const QString source = m_work + QStringLiteral("/source.bin");
        std::printf("generating %lld MiB in %s ...\n", static_cast<long long>(m_opt.sizeMiB),
                    qPrintable(m_work));
        std::fflush(stdout);
        m_sum = generateFile(source, size);
        m_size = size;

        const QString oursId = newEntry(QStringLiteral("ours.bin"));
        const QString curlId = newEntry(QStringLiteral("curl.bin"));
        std::vector<Sample> upOurs, upCurl, downOurs, downCurl;
        for (int r = 0; r < m_opt.rounds; ++r) {
            if (r % 2) {
                upCurl.push_back(uploadCurl(curlId, source));
                upOurs.push_back(uploadOurs(oursId, source));
            } else {
                upOurs.push_back(uploadOurs(oursId, source));
                upCurl.push_back(uploadCurl(curlId, source));
            }
        }
        for (int r = 0; r < m_opt.rounds; ++r) {
            if (r % 2) {
                downCurl.push_back(downloadCurl(curlId));
                downOurs.push_back(downloadOurs(oursId));
            } else {
                downOurs.push_back(downloadOurs(oursId));
                downCurl.push_back(downloadCurl(curlId));
            }
        }
        QFile::remove(source);

        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        };
        auto field = [&](const std::vector<Sample>& v, double Sample::*f) {
            std::vector<double> x;
            for (const Sample& s : v)
                x.push_back(s.*f);
            return median(x);
        };
        auto ratio = [&](const std::vector<Sample>& ours, const std::vector<Sample>& curl) {
            std::vector<double> x;
            for (size_t i = 0; i < ours.size(); ++i)
                x.push_back(curl[i].wallSeconds / ours[i].wallSeconds);
            return median(x);
        };
        auto worstPeak = [](const std::vector<Sample>& v) {
            qint64 m = -1;
            for (const Sample& s : v)
                m = std::max(m, s.peakAboveIdle);
            return m;
        };
        std::printf(
            "\nfile: %lld MiB (%lld bytes), medians of %d paired round(s), whole processes\n",
            static_cast<long long>(m_opt.sizeMiB), static_cast<long long>(size), m_opt.rounds);
        std::printf("%-15s %9s %10s %13s %15s\n", "", "wall s", "MiB/s", "client CPU s",
                    "emulator CPU s");
        auto row = [&](const char* name, const std::vector<Sample>& v) {
            const double wall = field(v, &Sample::wallSeconds);
            std::printf("%-15s %9.2f %10.1f %13.2f %15.2f\n", name, wall, mibPerSecond(size, wall),
                        field(v, &Sample::clientCpu), field(v, &Sample::emulatorCpu));
        };
        row("upload ours", upOurs);
        row("upload curl", upCurl);
        row("download ours", downOurs);
        row("download curl", downCurl);
        const double upRatio = ratio(upOurs, upCurl);
        const double downRatio = ratio(downOurs, downCurl);
        std::printf(
            "\nratio ours/curl (curl's time / ours, median of rounds): upload %.2f, download %.2f "
            "(goal 1.00 or better)\n",
            upRatio, downRatio);
        const qint64 peak = std::max(worstPeak(upOurs), worstPeak(downOurs));
        std::printf("our peak RSS above idle (worst round): upload %.1f MiB, download %.1f MiB "
                    "(goal under 16 MiB)\n",
                    static_cast<double>(worstPeak(upOurs)) / kMiB,
                    static_cast<double>(worstPeak(downOurs)) / kMiB);
        const bool met = upRatio >= 1.0 && downRatio >= 1.0 && peak < 16 * kMiB;
        std::printf("goals: %s\n", met ? "met" : "MISSED");
        return met;
    }

private:
    QString newEntry(const QString& name)
    {
        const QString reply = m_client->transport().HttpPost(
            FilesPostUrl(*m_session, QStringLiteral("0")),
            EntryBody(name, QStringLiteral("application/octet-stream")));
        const auto obj = m_client->GetJSONObject(reply, {});
        if (!obj || !obj->contains("id"))
            fail("cannot create the file entry " + name.toStdString() + ": " + reply.toStdString());
        return QString::number((*obj)["id"].get<qint64>());
    }

    QString url(const QString& object) const
    {
        return QStringLiteral("https://") + m_emu.host() + u'/' + object;
    }

    // The entry's size as the service reports it after an upload.
    void checkUploadReply(const QByteArray& reply, const char* who) const
    {
        const auto j = nlohmann::json::parse(reply.toStdString(), nullptr, false);
        if (!j.is_object() || !j.contains("size") || j["size"].get<qint64>() != m_size)
            fail(std::string(who) + " upload: unexpected reply " + reply.left(300).toStdString());
    }

    void checkDownload(const QString& path, const char* who) const
    {
        const auto [size, sum] = fileDigest(path);
        if (size != m_size || sum != m_sum)
            fail(std::string(who) + " download: " + std::to_string(size) + " bytes, checksum " +
                 (sum == m_sum ? "equal" : "differs"));
        QFile::remove(path);
    }

    // Runs f and measures wall time, this process's CPU (or its children's,
    // for curl) and the emulator's CPU.
    template <typename F> Sample measure(int who, F&& f)
    {
        Sample s;
        const double cpu0 = cpuSeconds(who), emu0 = m_emu.cpuSeconds();
        QElapsedTimer t;
        t.start();
        f();
        s.wallSeconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        s.clientCpu = cpuSeconds(who) - cpu0;
        s.emulatorCpu = m_emu.cpuSeconds() - emu0;
        return s;
    }

    // Runs this program in its child mode for one transfer; the child
    // prints "<peak above idle> <HTTP status>" and, for an upload, the reply.
    Sample runOurs(const QString& mode, const QString& object, const QString& path,
                   QByteArray* reply)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QS_BENCH_HOST"), m_emu.host());
        env.insert(QStringLiteral("QS_BENCH_CA"), m_emu.caFile());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        Sample s = measure(RUSAGE_CHILDREN, [&] {
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), mode, object, path, QuotaUrl(*m_session)});
            if (!child.waitForStarted(30000))
                fail("cannot start our child process");
            child.waitForFinished(-1);
        });
        const QByteArray out = child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            fail("our " + mode.toStdString() + " failed: " + out.left(300).toStdString());
        const qsizetype nl = out.indexOf('\n');
        const QList<QByteArray> head = out.left(nl).split(' ');
        s.peakAboveIdle = head.value(0).toLongLong();
        if (reply)
            *reply = out.mid(nl + 1);
        return s;
    }

    Sample uploadOurs(const QString& id, const QString& source)
    {
        QByteArray reply;
        const Sample s =
            runOurs(QStringLiteral("upload"), FileDataUrl(*m_session, id), source, &reply);
        checkUploadReply(reply, "our");
        return s;
    }

    Sample downloadOurs(const QString& id)
    {
        const QString path = m_work + QStringLiteral("/ours.down");
        const Sample s =
            runOurs(QStringLiteral("download"), FileDownloadUrl(*m_session, id), path, nullptr);
        checkDownload(path, "our");
        return s;
    }

    QByteArray runCurl(const QStringList& args)
    {
        QProcess curl;
        curl.setProcessChannelMode(QProcess::SeparateChannels);
        curl.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QStringList all = {QStringLiteral("--silent"), QStringLiteral("--show-error"),
                           QStringLiteral("--fail"),   QStringLiteral("--http1.1"),
                           QStringLiteral("--cacert"), m_emu.caFile()};
        all += args;
        curl.start(m_opt.curl, all);
        if (!curl.waitForStarted(30000))
            fail("cannot start " + m_opt.curl.toStdString());
        curl.waitForFinished(-1);
        const QByteArray out = curl.readAllStandardOutput();
        if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            fail("curl failed (" + std::to_string(curl.exitCode()) +
                 "): " + curl.readAllStandardError().toStdString());
        return out;
    }

    Sample uploadCurl(const QString& id, const QString& source)
    {
        QByteArray reply;
        const Sample s = measure(RUSAGE_CHILDREN, [&] {
            reply = runCurl({QStringLiteral("-F"),
                             QStringLiteral("file=@%1;type=application/octet-stream").arg(source),
                             url(FileDataUrl(*m_session, id))});
        });
        checkUploadReply(reply, "curl");
        return s;
    }

    Sample downloadCurl(const QString& id)
    {
        const QString path = m_work + QStringLiteral("/curl.down");
        const Sample s = measure(RUSAGE_CHILDREN, [&] {
            runCurl({QStringLiteral("-o"), path, url(FileDownloadUrl(*m_session, id))});
        });
        checkDownload(path, "curl");
        return s;
    }

    Options m_opt;
    QString m_work;
    Emulator m_emu;
    std::shared_ptr<PortalSession> m_session;
    std::unique_ptr<TRaRavadu> m_client;
    qint64 m_size = 0;
    quint64 m_sum = 0;
};

// Child mode: one transfer through PortalTransport. The idle level is taken
// after a small request, so the TLS and network code are loaded by then.
int runChild(const QStringList& args)
{
    const QString mode = args.value(2), object = args.value(3), path = args.value(4),
                  warmUp = args.value(5);
    PortalConfig config = defaultPortalConfig();
    config.apiHost = qEnvironmentVariable("QS_BENCH_HOST");
    config.caFile = qEnvironmentVariable("QS_BENCH_CA");
    PortalTransport transport(config);
    transport.HttpGet(warmUp);
    resetPeakRss();
    const qint64 idle = procStatusBytes("VmRSS");
    HttpResult r;
    if (mode == QLatin1String("upload")) {
        r = transport.HttpPostFile(object, path);
    } else {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 1;
        r = transport.HttpDownload(object, &out);
        out.close();
    }
    const qint64 peak = procStatusBytes("VmHWM") - idle;
    std::printf("%lld %d\n", static_cast<long long>(peak), r.httpStatus);
    if (!r.succeeded()) {
        std::printf("HTTP %d %s\n", r.httpStatus, qPrintable(r.errorText));
        return 1;
    }
    std::fwrite(r.body.constData(), 1, size_t(r.body.size()), stdout);
    return 0;
}

std::optional<Options> parseArgs(const QStringList& args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--size"))
            o.sizeMiB = v.toLongLong(&ok);
        else if (a == QLatin1String("--rounds"))
            o.rounds = v.toInt(&ok);
        else if (a == QLatin1String("--dir"))
            o.dir = v;
        else if (a == QLatin1String("--emulator"))
            o.emulator = v;
        else if (a == QLatin1String("--curl"))
            o.curl = v;
        else
            return std::nullopt;
        if (!ok || o.sizeMiB < 1 || o.rounds < 1)
            return std::nullopt;
    }
    return o;
}

} // namespace

int run(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--child"))
        return runChild(app.arguments());
    const auto opt = parseArgs(app.arguments());
    if (!opt) {
        std::fprintf(stderr,
                     "usage: qs_bench_transfer [--size MiB (1024)] [--rounds N (5)] [--dir DIR] "
                     "[--emulator PATH] [--curl PATH]\n");
        return 2;
    }
    QTemporaryDir work(opt->dir + QStringLiteral("/qs-bench-transfer-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "qs_bench_transfer: cannot create a folder in %s\n",
                     qPrintable(opt->dir));
        return 1;
    }
    try {
        QDir().mkpath(work.path() + QStringLiteral("/certs"));
        Bench bench(*opt, work.path());
        if (!bench.run())
            return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qs_bench_transfer: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace qs::bench

int main(int argc, char** argv)
{
    return qs::bench::run(argc, argv);
}
