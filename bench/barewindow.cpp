// The peer of the programs' start-up benchmarks: a bare Qt window of the screen's size, shown and
// painted once, then the program ends. `bench_barewindow` is what "start to first window" costs
// with nothing of Velunar in it.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(window.screen()->size());
    window.show();
    // Ends once the first paint has been processed.
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
