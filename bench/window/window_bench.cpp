// The window with a route of a million waypoints: loading it into the list, refreshing the
// list after a command, and scrolling from one end to the other. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTreeView>
#include <cstdio>

#include "bench_support.h"
#include "formats/text/tomtom.h"
#include "ui/main_dialog.h"
#include <QUndoStack>

namespace mirovan::bench {
namespace {

constexpr int32_t routeSize = 1000000;

QTreeView* list(MainDialog& window) { return window.findChild<QTreeView*>(QStringLiteral("waypointList")); }

// Runs the delayed layout and paints the list, as the event loop does after a command.
void settle(MainDialog& window) {
    QApplication::processEvents();
    list(window)->viewport()->repaint();
}

struct MillionWindow {
    MillionWindow() : path(scratchPath("window.itn")) {
        Itinerary route;
        makeRoute(route, routeSize);
        writeTomTom(path, route, 0);
        window.show();
        QApplication::processEvents();
    }
    ~MillionWindow() { std::remove(path.c_str()); }
    std::string path;
    MainDialog window;
};

void loadMillionIntoWindow(benchmark::State& state) {
    MillionWindow fixture;
    for (auto _ : state) {
        if (fixture.window.loadFile(fixture.path) != 0) state.SkipWithError("load failed");
        settle(fixture.window);
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
}
BENCHMARK(loadMillionIntoWindow)->Unit(benchmark::kMillisecond);

// A million-point route handed to the document (a tool's, a test's): the list and the
// picture take it whole. The route is built outside the timing.
void replaceMillionRows(benchmark::State& state) {
    MillionWindow fixture;
    fixture.window.loadFile(fixture.path);
    settle(fixture.window);
    for (auto _ : state) {
        state.PauseTiming();
        Itinerary route;
        makeRoute(route, routeSize);
        state.ResumeTiming();
        fixture.window.document().replace(std::move(route), -1);
        settle(fixture.window);
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
}
BENCHMARK(replaceMillionRows)->Unit(benchmark::kMillisecond);

// Selects `row` as a click in the list does.
void selectRow(MainDialog& window, int row) {
    list(window)->selectionModel()->select(list(window)->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void invertMillionRoute(benchmark::State& state) {
    MillionWindow fixture;
    fixture.window.loadFile(fixture.path);
    settle(fixture.window);
    for (auto _ : state) {
        fixture.window.invertRoute();
        settle(fixture.window);
    }
    state.SetItemsProcessed(state.iterations() * routeSize);
}
BENCHMARK(invertMillionRoute)->Unit(benchmark::kMillisecond);

// An edit and its undo: the stack takes the change back through the model, row by row.
void removeAndUndoInMillion(benchmark::State& state) {
    MillionWindow fixture;
    fixture.window.loadFile(fixture.path);
    settle(fixture.window);
    for (auto _ : state) {
        selectRow(fixture.window, 500000);
        fixture.window.removeWaypoint();
        fixture.window.document().undoStack().undo();
        settle(fixture.window);
    }
}
BENCHMARK(removeAndUndoInMillion)->Unit(benchmark::kMillisecond);

// Closing with a million rows loaded: what the window does before it is gone.
void closeWithMillion(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        MillionWindow fixture;
        fixture.window.loadFile(fixture.path);
        settle(fixture.window);
        state.ResumeTiming();
        fixture.window.done(0);
        QApplication::processEvents();
    }
}
BENCHMARK(closeWithMillion)->Unit(benchmark::kMillisecond)->Iterations(2);

void removeFirstOfMillion(benchmark::State& state) {
    MillionWindow fixture;
    fixture.window.loadFile(fixture.path);
    settle(fixture.window);
    for (auto _ : state) {
        selectRow(fixture.window, 0);
        fixture.window.removeWaypoint();
        settle(fixture.window);
    }
}
BENCHMARK(removeFirstOfMillion)->Unit(benchmark::kMillisecond);

// The list scrolled to its end, its middle and its start, painted at each.
void scrollEndToEnd(MainDialog& window) {
    QScrollBar* bar = list(window)->verticalScrollBar();
    for (int value : {bar->maximum(), bar->maximum() / 2, 0}) {
        bar->setValue(value);
        list(window)->viewport()->repaint();
    }
}

void scrollMillionEndToEnd(benchmark::State& state) {
    MillionWindow fixture;
    fixture.window.loadFile(fixture.path);
    settle(fixture.window);
    for (auto _ : state) scrollEndToEnd(fixture.window);
}
BENCHMARK(scrollMillionEndToEnd)->Unit(benchmark::kMillisecond);

// The same scroll with a height on every waypoint and ten parts: the list shows the height and
// part columns, each cell's part found among the parts' starts.
void scrollMillionWithHeightsAndParts(benchmark::State& state) {
    MillionWindow fixture;
    Itinerary route;
    makeRoute(route, routeSize);
    for (int32_t i = 0; i < routeSize; ++i) route.setHeight(i, 100.0 + i % 1000);
    for (int32_t p = 1; p < 10; ++p) route.splitPartAt(p * (routeSize / 10));
    fixture.window.document().replace(std::move(route), -1);
    settle(fixture.window);
    for (auto _ : state) scrollEndToEnd(fixture.window);
    state.counters["columns"] = list(fixture.window)->model()->columnCount();
}
BENCHMARK(scrollMillionWithHeightsAndParts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mirovan::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its size in the user's settings: a bench keeps its own apart.
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
