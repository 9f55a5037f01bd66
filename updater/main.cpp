#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("updrion"));
    window.resize(681, 515);
    window.show();
    return app.exec();
}
