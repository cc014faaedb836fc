// Start-up time and resident memory of a program against a baseline, measured in alternating pairs on an
// X server. The clock runs from just before fork until the server reports the MapNotify of the child's
// first top-level window; the resident set is read from /proc after a settle, then the child is ended.
// A REFERENCE program, when given, runs in each round too and is reported for information.
//
//   startup_probe [--pairs N] [--warmup N] [--settle-ms N] [--samples FILE] BASELINE PROGRAM [REFERENCE]

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double ms = 0;
    long rssKib = 0;
};

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "startup_probe: %s\n", what.c_str());
    std::exit(1);
}

long ResidentKib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

void EndChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

class Probe {
public:
    explicit Probe(std::string childLog)
        : childLog_(std::move(childLog))
    {
        int screenNumber = 0;
        conn_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(conn_))
            Fail("cannot connect to the X server named by DISPLAY");
        // The children must not inherit the probe's connection.
        fcntl(xcb_get_file_descriptor(conn_), F_SETFD, FD_CLOEXEC);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        root_ = it.data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_generic_error_t *error = xcb_request_check(
            conn_, xcb_change_window_attributes_checked(conn_, root_, XCB_CW_EVENT_MASK, &mask));
        if (error)
            Fail("cannot watch the root window");
        const char pidName[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t *atom =
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, sizeof pidName - 1, pidName), nullptr);
        if (!atom)
            Fail("cannot intern _NET_WM_PID");
        pidAtom_ = atom->atom;
        free(atom);
    }

    ~Probe() { xcb_disconnect(conn_); }

    Sample Run(const std::string &program, int settleMs)
    {
        Drain();
        const Clock::time_point start = Clock::now();
        const pid_t pid = fork();
        if (pid < 0)
            Fail("fork failed");
        if (pid == 0) {
            const int fd = open(childLog_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, STDOUT_FILENO);
                dup2(fd, STDERR_FILENO);
            }
            execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }

        const std::optional<std::pair<xcb_window_t, Clock::time_point>> mapped = WaitForMap(pid, start);
        if (!mapped) {
            EndChild(pid);
            Fail(program + ": no window was mapped (child output in " + childLog_ + ")");
        }
        // Stray windows of another client would make the figure meaningless.
        const long owner = WindowPid(mapped->first);
        if (owner >= 0 && owner != pid) {
            EndChild(pid);
            Fail(program + ": the first window mapped belongs to process " + std::to_string(owner));
        }

        Sample sample;
        sample.ms = std::chrono::duration<double, std::milli>(mapped->second - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        sample.rssKib = ResidentKib(pid);
        EndChild(pid);
        // Let the server finish with the departed client before the next start.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Drain();
        return sample;
    }

private:
    void Drain()
    {
        xcb_flush(conn_);
        while (xcb_generic_event_t *event = xcb_poll_for_event(conn_))
            free(event);
    }

    std::optional<std::pair<xcb_window_t, Clock::time_point>> WaitForMap(pid_t pid, Clock::time_point start)
    {
        const Clock::time_point deadline = start + std::chrono::seconds(30);
        pollfd server{xcb_get_file_descriptor(conn_), POLLIN, 0};
        for (;;) {
            xcb_generic_event_t *event = xcb_poll_for_event(conn_);
            if (!event) {
                if (xcb_connection_has_error(conn_))
                    Fail("the X connection broke");
                if (waitpid(pid, nullptr, WNOHANG) == pid || Clock::now() > deadline)
                    return std::nullopt;
                poll(&server, 1, 100);
                continue;
            }
            const Clock::time_point now = Clock::now();
            const bool isMap = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (isMap && map->event == root_ && !map->override_redirect) {
                const xcb_window_t window = map->window;
                free(event);
                return std::make_pair(window, now);
            }
            free(event);
        }
    }

    long WindowPid(xcb_window_t window)
    {
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        long pid = -1;
        if (reply && xcb_get_property_value_length(reply) == 4)
            pid = *static_cast<uint32_t *>(xcb_get_property_value(reply));
        free(reply);
        return pid;
    }

    std::string childLog_;
    xcb_connection_t *conn_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t pidAtom_ = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void Row(const std::string &figure, const std::string &median, const std::string &target = {},
         const std::string &verdict = {})
{
    std::printf("%-40s %9s %9s  %-11s %s\n", figure.c_str(), median.c_str(), "", target.c_str(), verdict.c_str());
}

} // namespace

int main(int argc, char *argv[])
{
    int pairs = 15;
    int warmup = 1;
    int settleMs = 300;
    std::string samplesFile;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&] {
            if (i + 1 >= argc)
                Fail(arg + " needs a value");
            return std::string(argv[++i]);
        };
        if (arg == "--pairs")
            pairs = std::stoi(value());
        else if (arg == "--warmup")
            warmup = std::stoi(value());
        else if (arg == "--settle-ms")
            settleMs = std::stoi(value());
        else if (arg == "--samples")
            samplesFile = value();
        else
            programs.push_back(arg);
    }
    if (programs.size() < 2 || programs.size() > 3 || pairs < 1)
        Fail("usage: startup_probe [--pairs N] [--warmup N] [--settle-ms N] [--samples FILE] BASELINE PROGRAM "
             "[REFERENCE]");
    const bool withReference = programs.size() == 3;

    const char *tmp = std::getenv("TMPDIR");
    Probe probe(std::string(tmp ? tmp : "/tmp") + "/startup_probe_children.log");

    // Caches (files, fonts) warm up on the first starts: those pairs are not counted.
    for (int i = 0; i < warmup; ++i) {
        for (const std::string &program : programs)
            probe.Run(program, settleMs);
    }
    std::vector<Sample> base;
    std::vector<Sample> prog;
    std::vector<Sample> ref;
    for (int i = 0; i < pairs; ++i) {
        base.push_back(probe.Run(programs[0], settleMs));
        if (withReference)
            ref.push_back(probe.Run(programs[2], settleMs));
        prog.push_back(probe.Run(programs[1], settleMs));
    }

    std::vector<double> baseMs, progMs, ratio, baseRss, progRss, extraRss, refMs, refRatio, refRss;
    for (int i = 0; i < pairs && withReference; ++i) {
        refMs.push_back(ref[i].ms);
        refRatio.push_back(prog[i].ms / ref[i].ms);
        refRss.push_back(ref[i].rssKib / 1024.0);
    }
    for (int i = 0; i < pairs; ++i) {
        baseMs.push_back(base[i].ms);
        progMs.push_back(prog[i].ms);
        ratio.push_back(prog[i].ms / base[i].ms);
        baseRss.push_back(base[i].rssKib / 1024.0);
        progRss.push_back(prog[i].rssKib / 1024.0);
        extraRss.push_back((prog[i].rssKib - base[i].rssKib) / 1024.0);
    }

    if (!samplesFile.empty()) {
        std::ofstream out(samplesFile);
        out << "pair baseline_ms program_ms baseline_rss_kib program_rss_kib"
            << (withReference ? " reference_ms reference_rss_kib" : "") << '\n';
        for (int i = 0; i < pairs; ++i) {
            out << i + 1 << ' ' << base[i].ms << ' ' << prog[i].ms << ' ' << base[i].rssKib << ' ' << prog[i].rssKib;
            if (withReference)
                out << ' ' << ref[i].ms << ' ' << ref[i].rssKib;
            out << '\n';
        }
    }

    const double r = Median(ratio);
    const double extra = Median(extraRss);
    Row("empty window, exec to mapped (ms)", Fixed(Median(baseMs), 1));
    Row("velundra, exec to mapped (ms)", Fixed(Median(progMs), 1));
    Row("start-up ratio velundra / empty", Fixed(r, 2), "<= 1.20", r <= 1.2 ? "ok" : "MISSED");
    if (withReference) {
        Row("one-label window, exec to mapped (ms)", Fixed(Median(refMs), 1));
        Row("start-up ratio velundra / one-label", Fixed(Median(refRatio), 2), "(info)");
    }
    Row("empty window, resident memory (MiB)", Fixed(Median(baseRss), 1));
    if (withReference)
        Row("one-label window, resident memory (MiB)", Fixed(Median(refRss), 1));
    Row("velundra, resident memory (MiB)", Fixed(Median(progRss), 1));
    Row("velundra - empty, resident memory (MiB)", Fixed(extra, 1), "<= 8.0", extra <= 8.0 ? "ok" : "MISSED");
    return (r <= 1.2 && extra <= 8.0) ? 0 : 3;
}
