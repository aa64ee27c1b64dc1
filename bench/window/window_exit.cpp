// How long the window takes to end once it is closed with a large route loaded: the close
// itself, the dialog's destruction and the application's. Run it under a display (Xvfb) as
// the program runs: mirovan_window_exit FILE
#include <QApplication>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "ui/main_dialog.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mirovan_window_exit FILE\n");
        return 2;
    }
    QElapsedTimer clock;
    qint64 closed = 0, returned = 0, destroyed = 0;
    {
        // The window keeps its size in the user's settings: a bench keeps its own apart.
        QStandardPaths::setTestModeEnabled(true);
        auto application = std::make_unique<QApplication>(argc, argv);
        {
            mirovan::MainDialog window;
            if (window.loadFile(argv[1]) != 0) return 1;
            QTimer::singleShot(1000, &window, [&] {
                clock.start();
                window.accept();
                closed = clock.elapsed();
            });
            window.exec();
            returned = clock.elapsed();
        }
        destroyed = clock.elapsed();
    }
    std::printf("close %lld ms, back from the event loop %lld ms, window gone %lld ms, application gone %lld ms\n",
                closed, returned, destroyed, clock.elapsed());
    return 0;
}
