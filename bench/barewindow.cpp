// The peer of the editor's start: a bare Qt window of a given size that paints once, writes
// "painted WIDTHxHEIGHT" and ends. bench_start times it from the process start.
//
//   bench_barewindow [WIDTHxHEIGHT]

#include <QApplication>
#include <QPainter>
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
    int width = 800, height = 600;
    if (argc > 1)
        std::sscanf(argv[1], "%dx%d", &width, &height);
    BareWindow window;
    window.setFixedSize(width, height);
    window.show();
    return app.exec();
}
