#include <QApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <vector>

int main(int argc, char** argv)
{
    // glibc raises its threshold for serving large blocks from the heap each time one is freed,
    // so a benchmark would find it where the ones before left it: a pair run alone would map
    // and fault in every image and result afresh, and the same pair late in the whole run would
    // not. Fixed at the ceiling a long-running program reaches, every benchmark starts alike.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);

    // The document benchmarks draw text and the start-up builds the main window: the toolkit
    // and its widgets, no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    // Each benchmark is measured five times in a row and reported by the median of the five: a
    // slow moment of the machine moves one part, not the figure. The two halves of a pair run back
    // to back in a few seconds, alone or in the whole run, so they see the same machine. A flag
    // given on the command line comes later and wins.
    static char repeticiones[] = "--benchmark_repetitions=5";
    static char tiempo[] = "--benchmark_min_time=0.1";
    static char resumen[] = "--benchmark_display_aggregates_only=true";
    std::vector<char*> argumentos{argv[0], repeticiones, tiempo, resumen};
    argumentos.insert(argumentos.end(), argv + 1, argv + argc);
    int n = static_cast<int>(argumentos.size());
    argumentos.push_back(nullptr);

    benchmark::Initialize(&n, argumentos.data());
    if (benchmark::ReportUnrecognizedArguments(n, argumentos.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
