/*
 * Finds the X server's process once, from the peer credentials of a short-lived xcb connection. It
 * then reads that process's user and system CPU ticks from /proc and converts them to
 * milliseconds; reportServerTime turns two readings into a per-iteration average.
 */
#include "XServerTime.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

double serverCpuMilliseconds()
{
    // Looked up once. The result is 0 when the connection fails or getsockopt fails (e.g. the
    // display is not reached over a Unix socket), and every call then returns 0.
    static const pid_t server = [] {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        ucred credentials {};
        socklen_t length = sizeof credentials;
        const bool known = !xcb_connection_has_error(c)
            && getsockopt(xcb_get_file_descriptor(c), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0;
        xcb_disconnect(c);
        return known ? credentials.pid : pid_t(0);
    }();
    if (server <= 0)
        return 0;
    std::ifstream stat("/proc/" + std::to_string(server) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields after the command name in parentheses; utime and stime are the 14th and 15th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14 || index == 15)
            ticks += std::stod(field);
        if (index == 15)
            break;
    }
    // For example, 250 ticks at 100 per second give 2500 ms.
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

void reportServerTime(benchmark::State &state, double before)
{
    state.counters["server_ms"]
        = benchmark::Counter(serverCpuMilliseconds() - before, benchmark::Counter::kAvgIterations);
}
