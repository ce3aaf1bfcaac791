// qs-portal-emulator: a local HTTPS emulator of the portal service for tests
// and the demo. See docs/ARCHITECTURE.md ("Portal emulator"). By hand, from
// the build folder:
//
//   tools/portal-emulator/qs-portal-emulator --make-certs /tmp/qs-certs
//   tools/portal-emulator/qs-portal-emulator --cert /tmp/qs-certs/server.pem \
//       --key /tmp/qs-certs/server.key --seed ../tools/portal-emulator/demo-seed.json --port 8443
#include "Certs.h"
#include "Server.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

const char* const kUsage =
    "usage: qs-portal-emulator --cert server.pem --key server.key [--seed seed.json] [--port N] "
    "[--page-size N] [--idle-seconds N]\n"
    "       qs-portal-emulator --make-certs DIR\n"
    "Serves the portal on https://127.0.0.1:<port>; with --port 0 (the default) a free port is "
    "chosen.\n"
    "A connection idle for --idle-seconds (default 30) is closed, with a TLS close_notify.\n"
    "Prints \"LISTENING <port>\" once it accepts connections; SIGTERM or SIGINT stops it.\n";

int usage()
{
    std::fputs(kUsage, stderr);
    // Exit status 2 marks a command-line error, while 1 is used for runtime failures later in
    // main.
    return 2;
}

bool toInt(const std::string& s, int& out)
{
    try {
        std::size_t used = 0;
        out = std::stoi(s, &used);
        // std::stoi accepts a numeric prefix, so the consumed length must cover the whole string.
        // For example, "12x" stops after 2 of 3 characters and is rejected. Empty, non-numeric or
        // out-of-range text makes stoi throw, which also yields false.
        return used == s.size();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string cert, key, seedFile, certDir;
    int port = 0, pageSize = 50, idleSeconds = 30;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Every option except --help takes a value, so a flag that ends the argument list is a
        // usage error.
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--cert")
            cert = value;
        else if (arg == "--key")
            key = value;
        else if (arg == "--seed")
            seedFile = value;
        else if (arg == "--make-certs")
            certDir = value;
        else if (arg == "--port") {
            if (!toInt(value, port) || port < 0 || port > 65535)
                return usage();
        } else if (arg == "--page-size") {
            if (!toInt(value, pageSize) || pageSize < 1)
                return usage();
        } else if (arg == "--idle-seconds") {
            if (!toInt(value, idleSeconds) || idleSeconds < 1)
                return usage();
        } else
            return usage();
    }

    // --make-certs wins over everything else: certificates are written and the process exits
    // without serving.
    if (!certDir.empty()) {
        const std::string error = qs::emu::makeCerts(certDir);
        if (!error.empty()) {
            std::fprintf(stderr, "qs-portal-emulator: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    if (cert.empty() || key.empty())
        return usage();

    std::string seedText;
    if (!seedFile.empty()) {
        std::ifstream in(seedFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "qs-portal-emulator: cannot read %s\n", seedFile.c_str());
            return 1;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        seedText = ss.str();
    }

    // Stop signals are taken by one thread; every other thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // The mask must be set before the stopper and server threads start, so that they inherit it.
    // Otherwise SIGINT could reach another thread, take its default action and skip the temp-dir
    // cleanup.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    std::string tmpl =
        (std::filesystem::temp_directory_path() / "qs-portal-emulator-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX suffix in place, which is why a writable buffer is passed and
    // tmpl then holds the real path.
    if (!::mkdtemp(tmpl.data())) {
        std::perror("qs-portal-emulator: mkdtemp");
        return 1;
    }
    const std::string blobDir = tmpl;

    int rc = 0;
    {
        // The inner scope destroys the server before its blob directory is removed below.
        qs::emu::Server server(cert, key, blobDir, pageSize, idleSeconds);
        const std::string seedError = server.valid() ? server.reset(seedText) : std::string();
        // The steps are chained so each runs only after the previous one succeeded; -1 makes the
        // check below treat any earlier failure as a bind failure.
        const int bound = server.valid() && seedError.empty() ? server.bind(port) : -1;
        if (!server.valid())
            std::fprintf(stderr, "qs-portal-emulator: cannot load %s and %s\n", cert.c_str(),
                         key.c_str());
        else if (!seedError.empty())
            std::fprintf(stderr, "qs-portal-emulator: bad seed: %s\n", seedError.c_str());
        else if (bound <= 0)
            std::fprintf(stderr, "qs-portal-emulator: cannot listen on 127.0.0.1:%d\n", port);
        if (bound <= 0) {
            rc = 1;
        } else {
            std::thread stopper([&server, &stopSignals] {
                int sig = 0;
                sigwait(&stopSignals, &sig);
                server.stop();
            });
            // Printed only after a successful bind so a caller waiting for this line can connect
            // at once; the flush matters when stdout is a pipe.
            std::printf("LISTENING %d\n", bound);
            std::fflush(stdout);
            server.run();
            // Because SIGTERM is blocked in every thread, a SIGTERM aimed at the stopper stays
            // pending until its sigwait takes it. This wakes a stopper still waiting after run
            // returned on its own, so join cannot hang.
            pthread_kill(stopper.native_handle(), SIGTERM); // no-op when a signal already came
            stopper.join();
        }
    }
    std::error_code ec;
    // The error_code overload does not throw; a failed cleanup does not change the exit status.
    std::filesystem::remove_all(blobDir, ec);
    return rc;
}
