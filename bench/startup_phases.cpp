// Where start-up time goes, phase by phase, for the program's own start-up sequence (as in app/main.cpp)
// and for the empty window. Each start runs in a fresh process that this tool execs, so that the time
// before main (loading and linking the libraries) is measured too. Needs a display or
// QT_QPA_PLATFORM=offscreen.
//
//   startup_phases [velundra|empty] [REPEATS]   medians over REPEATS starts (default 9), in ms

#include "app/form1.h"
#include "app/startup.h"

#include <QApplication>
#include <QStyleFactory>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long long NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// In the measured child: prints "phase ms" lines, each phase's own duration.
class Phases {
public:
    explicit Phases(long long execNs)
        : last_(execNs)
    {
    }
    void Mark(const char *phase)
    {
        const long long now = NowNs();
        std::printf("%s\t%.3f\n", phase, (now - last_) / 1e6);
        last_ = now;
    }

private:
    long long last_;
};

int Child(const std::string &mode, long long execNs, int argc, char *argv[])
{
    Phases phases(execNs);
    phases.Mark("exec to main (loading, linking, static data)");
    QApplication app(argc, argv);
    phases.Mark("QApplication (platform plugin, display connection)");
    if (mode == "velundra") {
        PrepareApplication(app);
        phases.Mark("application set-up (style; icon, translator)");
        TForm1 form;
        phases.Mark("window built (TForm1: design, content, list)");
        form.show();
        phases.Mark("show (polish, native window, map request)");
        if (!QTest::qWaitForWindowExposed(&form))
            return 1;
        phases.Mark("until exposed");
    } else {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        phases.Mark("application set-up (style; icon, translator)");
        QWidget window;
        window.move(201, 109);
        window.setFixedSize(592, 176);
        phases.Mark("window built (TForm1: design, content, list)");
        window.show();
        phases.Mark("show (polish, native window, map request)");
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        phases.Mark("until exposed");
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const char *exec = std::getenv("VELUNDRA_PHASES_EXEC_NS"))
        return Child(argc > 1 ? argv[1] : "velundra", std::atoll(exec), argc, argv);

    const std::string mode = argc > 1 ? argv[1] : "velundra";
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 9;
    std::vector<std::string> order;
    std::map<std::string, std::vector<double>> times;
    for (int i = 0; i < repeats + 1; ++i) {
        int out[2];
        if (pipe(out) != 0)
            return 1;
        const long long start = NowNs();
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            setenv("VELUNDRA_PHASES_EXEC_NS", std::to_string(start).c_str(), 1);
            execl("/proc/self/exe", argv[0], mode.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "startup_phases: the measured start failed\n");
            return 1;
        }
        if (i == 0)
            continue; // warms the caches
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            const std::string line = text.substr(pos, end - pos);
            pos = end == std::string::npos ? text.size() : end + 1;
            const size_t tab = line.find('\t');
            if (tab == std::string::npos)
                continue;
            const std::string phase = line.substr(0, tab);
            if (!times.count(phase))
                order.push_back(phase);
            times[phase].push_back(std::atof(line.c_str() + tab + 1));
        }
    }
    double total = 0;
    std::printf("%s, median of %d starts (ms)\n", mode.c_str(), repeats);
    for (const std::string &phase : order) {
        std::vector<double> &v = times[phase];
        std::sort(v.begin(), v.end());
        total += v[v.size() / 2];
        std::printf("  %-52s %8.2f\n", phase.c_str(), v[v.size() / 2]);
    }
    std::printf("  %-52s %8.2f\n", "sum of the medians", total);
    return 0;
}
