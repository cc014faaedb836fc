// Time per user action in the real main window on the offscreen platform: each press goes through the
// real buttons and handlers, timed from the press to the handler's return. What the press leaves for
// the event loop (painting, deferred layout) runs untimed, before the next press; painting that a
// handler forces while it runs (repaint()) is timed apart and subtracted.
//
//   actions_bench [RUNS [SAMPLES_FILE]]
//     RUNS complete tests (default 200); each gives one sample of the once-per-test actions, 60 of Next
//     and 8 of the walk-through. The saves take turns: full and short, into a folder on the disk
//     (in VELUNDRA_BENCH_DISK_DIR, else the temporary folder) and in memory (/dev/shm), so that the
//     disk's share shows. SAMPLES_FILE, when given, receives every sample.

#include "app/form1.h"
#include "app/startup.h"
#include "app/widgets.h"
#include "flow/state.h"
#include "results/resultlog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string &what)
{
    std::fprintf(stderr, "actions_bench: %s\n", what.c_str());
    std::exit(1);
}

// A temporary folder that is removed at exit, also when a check fails; empty when none can be made.
QString TempDir(const QString &pathTemplate)
{
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(pathTemplate.isEmpty() ? std::make_unique<QTemporaryDir>()
                                          : std::make_unique<QTemporaryDir>(pathTemplate));
    return dirs.back()->isValid() ? dirs.back()->path() : QString();
}

// The real window with the save dialog answered in advance, and no modal box that would stop the run.
class BenchForm : public TForm1 {
public:
    SaveChoice nextSave;

    std::optional<SaveChoice> ExecuteSaveDialog() override { return nextSave; }
    void ShowMessage(const QString &text) override { Fail("unexpected message: " + text.toStdString()); }
    void ShowWarning(const QString &text) override { Fail("unexpected warning: " + text.toStdString()); }
};

// Counts the time spent in paint events, however they are delivered.
class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;
    Clock::duration painting{};

    bool notify(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Paint && type != QEvent::UpdateRequest) || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        const Clock::time_point start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        painting += Clock::now() - start;
        --depth_;
        return result;
    }

private:
    int depth_ = 0;
};

BenchApplication *benchApp = nullptr;

struct Action {
    const char *name;
    std::vector<double> ms{};      // painting excluded
    std::vector<double> wholeMs{}; // as the user waits, painting included
};

void Press(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void RightClick(QWidget *widget)
{
    const QPoint centre = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre, widget->mapToGlobal(centre));
    QApplication::sendEvent(widget, &event);
}

template <typename F>
void Timed(Action &action, F &&press)
{
    QApplication::processEvents();
    benchApp->painting = {};
    const Clock::time_point start = Clock::now();
    press();
    const Clock::time_point end = Clock::now();
    const Clock::duration painting = benchApp->painting;
    QApplication::processEvents();
    using Ms = std::chrono::duration<double, std::milli>;
    action.ms.push_back(Ms(end - start - painting).count());
    action.wholeMs.push_back(Ms(end - start).count());
}

void Expect(bool condition, const char *what)
{
    if (!condition)
        Fail(std::string("the window is not where the benchmark expects it: ") + what);
}

QtMessageHandler defaultHandler = nullptr;

void QuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The offscreen platform says so at every resize of a fixed-size window.
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    defaultHandler(type, context, message);
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultHandler = qInstallMessageHandler(QuietHandler);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 200;
    if (runs < 4)
        Fail("usage: actions_bench [RUNS >= 4 [SAMPLES_FILE]]");

    BenchApplication app(argc, argv);
    benchApp = &app;
    PrepareApplication(app);
    // Program folder (the log and its temporary copy) and save folder: one pair on the disk, one in memory.
    const QString diskDir = qEnvironmentVariable("VELUNDRA_BENCH_DISK_DIR");
    const QString diskTemplate = diskDir.isEmpty() ? QString() : diskDir + QStringLiteral("/velundra-bench-XXXXXX");
    const QString diskProgram = TempDir(diskTemplate);
    const QString diskSaves = TempDir(diskTemplate);
    const QString memoryProgram = TempDir(QStringLiteral("/dev/shm/velundra-bench-XXXXXX"));
    const QString memorySaves = TempDir(QStringLiteral("/dev/shm/velundra-bench-XXXXXX"));
    if (diskProgram.isEmpty() || diskSaves.isEmpty())
        Fail("cannot make temporary folders");
    const bool inMemory = !memoryProgram.isEmpty() && !memorySaves.isEmpty();
    SetProgramDir(diskProgram);

    BenchForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        Fail("the main window was not exposed");
    QApplication::setActiveWindow(&form);
    form.LabeledEdit1->setText(QStringLiteral("gray walnut")); // an access name: opens the panel

    Action start{"Start"};
    Action next{"Next, questions 1 to 59"};
    Action back{"Back"};
    Action score{"Next on question 60 (scoring)"};
    Action walk{"Next, walk-through (poles 1 to 8)"};
    Action reset{"Next, ninth press (reset)"};
    Action panelOpen{"right click on Shape1 (opens panel)"};
    Action panelRefresh{"click on Label1 (panel open)"};
    Action saveFull{"save full result, folder on disk"};
    Action saveShort{"save short result, folder on disk"};
    Action saveFullMemory{"save full result, folder in memory"};
    Action saveShortMemory{"save short result, folder in memory"};

    std::mt19937 random(20240601);
    for (int run = 0; run < runs; ++run) {
        const bool full = run % 2 == 0;
        const bool memory = inMemory && run / 2 % 2 == 1;
        // Untimed: the log of this run lives in the folder that the save of this run uses.
        CloseLog();
        SetProgramDir(memory ? memoryProgram : diskProgram);
        ComposeLogPath();
        RewriteLog();

        Expect(form.Button1->isVisible() && stepNo == 1, "start screen");
        Timed(start, [&] { Press(form.Button1); });

        for (int n = 1; n <= QuestionCount; ++n) {
            QRadioButton *radio = random() % 2 ? form.RadioButton1 : form.RadioButton2;
            QTest::mouseClick(radio, Qt::LeftButton, Qt::NoModifier, QPoint(8, radio->height() / 2));
            if (n == QuestionCount) {
                Timed(score, [&] { Press(form.Button2); });
                break;
            }
            if (n == QuestionCount / 2) {
                Timed(back, [&] { Press(form.Button3); });
                Expect(stepNo == n - 1, "one question back");
                Timed(next, [&] { Press(form.Button2); });
            }
            Timed(next, [&] { Press(form.Button2); });
            Expect(stepNo == n + 1, "next question");
        }
        Expect(stepNo == ResultStep, "result screen");

        for (int pole = 1; pole <= DichotomyCount; ++pole)
            Timed(walk, [&] { Press(form.Button2); });
        Timed(reset, [&] { Press(form.Button2); });
        Expect(stepNo == 1 && form.Button4->isVisible(), "start screen with the result button");

        Timed(panelOpen, [&] { RightClick(form.Shape1); });
        Expect(form.height() > 400, "panel open");
        Timed(panelRefresh, [&] { Press(form.Label[1]); });
        RightClick(form.Shape2);
        Expect(form.height() < 200, "panel closed");

        const QString target =
            QDir(memory ? memorySaves : diskSaves).filePath(QStringLiteral("result%1.txt").arg(run));
        form.nextSave = SaveChoice{target, full ? 1 : 2};
        Action &save = memory ? (full ? saveFullMemory : saveShortMemory) : (full ? saveFull : saveShort);
        Timed(save, [&] { Press(form.Button4); });
        Expect(QFile::exists(target) && !form.Button4->isVisible(), "result saved");
        QFile::remove(target);
    }
    CloseLog();
    form.close();

    std::ofstream samples;
    if (argc > 2)
        samples.open(argv[2]);
    bool allMet = true;
    for (const Action *action : {&start, &next, &back, &score, &walk, &reset, &panelOpen, &panelRefresh, &saveFull,
                                 &saveShort, &saveFullMemory, &saveShortMemory}) {
        if (action->ms.empty())
            continue;
        const double p99 = Percentile(action->ms, 0.99);
        const bool met = p99 < 1.0;
        allMet = allMet && met;
        std::printf("%-40s %9.3f %9.3f %9.3f %11.3f %6zu  %-11s %s\n", action->name, Median(action->ms), p99,
                    *std::max_element(action->ms.begin(), action->ms.end()), Percentile(action->wholeMs, 0.99),
                    action->ms.size(), "p99 < 1", met ? "ok" : "MISSED");
        for (size_t i = 0; i < action->ms.size(); ++i)
            samples << action->name << '\t' << i << '\t' << action->ms[i] << '\t' << action->wholeMs[i] << '\n';
    }
    return allMet ? 0 : 3;
}
