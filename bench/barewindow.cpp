// The peer of the programs' start-up benchmarks: a bare Qt window of a given size (the screen's
// without one) that paints once, writes "painted WIDTHxHEIGHT" and ends. bench_start and
// bench_packaging time it from the process start: what "start to first window" costs with
// nothing of Velunar in it.
//
//   bench_barewindow [WIDTHxHEIGHT]

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), palette().window());
        if (m_reported)
            return;
        m_reported = true;
        QTimer::singleShot(0, this, [this] {
            std::printf("painted %dx%d\n", width(), height());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }

private:
    bool m_reported = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    int width = screen.width(), height = screen.height();
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &width, &height);
    BareWindow window;
    window.setFixedSize(width, height);
    window.show();
    return app.exec();
}
