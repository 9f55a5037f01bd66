#include "courseware/coursewarereader.h"
#include "courseware/coursewarerun.h"
#include "text/gbk.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QWidget>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

// The name of the project's root element (the project's name), read from the project file.
QString projectRootName(const QString &projectPath)
{
    QFile file(projectPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(velunar::text::fromGbk(file.readAll()));
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            return xml.name().toString();
    return {};
}

bool selfTest()
{
    return qEnvironmentVariable("VELUNAR_PLAYER_SELFTEST") == QLatin1String("1");
}

// A start-up failure: a message box, or in a self-test run a line on stderr (no one is there
// to close a box).
void tell(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    if (selfTest()) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}

int showWindow(QApplication &app, const QString &title)
{
    QWidget window;
    window.setWindowTitle(title);
    window.resize(634, 514);
    window.show();
    return app.exec();
}

// Packaged start: find the configuration in the player's own file, place the project and the
// resources of the file's mode, show the project. The run files are removed at the end.
int runPackaged(QApplication &app)
{
    using velunar::courseware::CoursewareReader;
    CoursewareReader reader;
    const CoursewareReader::Status status = reader.open(QCoreApplication::applicationFilePath());
    if (status != CoursewareReader::Status::Ok)
        std::fprintf(stderr, "lessonview: %s\n", qPrintable(reader.errorString()));
    if (status == CoursewareReader::Status::NotCourseware) {
        tell(QMessageBox::Information, QStringLiteral("信息："),
             QStringLiteral("项目文件读取失败!"));
        return 1;
    }
    if (status != CoursewareReader::Status::Ok) {
        tell(QMessageBox::Critical, QStringLiteral("运行错误"),
             QStringLiteral("读取屏保程序资源配置信息失败！"));
        return 1;
    }
    velunar::courseware::CoursewareRun run;
    QString error;
    if (!run.prepare(reader, &error)) {
        std::fprintf(stderr, "lessonview: %s\n", qPrintable(error));
        tell(QMessageBox::Critical, QStringLiteral("运行错误"),
             QStringLiteral("读取屏保程序资源配置信息失败！"));
        return 1;
    }
    const QString name = projectRootName(run.projectPath());
    if (selfTest()) {
        const QByteArray line =
            QStringLiteral("courseware: %1 mode %2 resolution %3 "
                           "project %4 resources %5\n")
                .arg(name, reader.configuration().mode, reader.configuration().resolution,
                     run.projectPath(), run.resourceFolder())
                .toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        return 0;
    }
    return showWindow(app, name);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (app.arguments().size() - 1 != 3)
        return runPackaged(app);
    return showWindow(app, QStringLiteral("lessonview"));
}
