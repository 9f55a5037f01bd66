#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velunar::webexport {
class WebMediaConverter;
class WebExporter;
} // namespace velunar::webexport

namespace velunar::editor {

struct EditorState;

// "发布为网页": the author picks a new folder, ticks SCORM when the lesson goes to a learning
// platform, and starts. The lesson as it is in the editor (unsaved edits included) is exported
// on a worker thread while the window shows the file at hand and its progress; 取消 stops it and
// nothing is left behind. At the end the window names any file that did not make it and offers
// 打开 (the lesson in the browser, or the folder of the SCORM package).
class WebExportWindow : public QDialog {
    Q_OBJECT
public:
    // converter: the media conversion to use; the window's own (through GStreamer) when null.
    WebExportWindow(EditorState &state, webexport::WebMediaConverter *converter = nullptr,
                    QWidget *parent = nullptr);
    ~WebExportWindow() override;

    // The browse button's work: the folder browser, then a new folder's name in it.
    void browse();
    // The start button's work; returns when the export has ended.
    void startExport();
    // 取消: stops a running export, else closes the window.
    void cancelOrClose();
    // 打开: what the finished export made, with the desktop's default program.
    void openResult();
    bool isBusy() const { return m_busy; }
    QString resultPath() const { return m_resultPath; }

    // A folder inside `chosen` named after the project that does not exist yet ("课件1_网页",
    // "课件1_网页2", …).
    static QString proposeOutputFolder(const QString &chosen, const QString &projectPath);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void showProgress(int index, int count, const QString &file, double fraction);
    void setBusy(bool busy);

    EditorState &m_state;
    webexport::WebMediaConverter *m_converter;
    std::unique_ptr<webexport::WebMediaConverter> m_ownConverter;
    webexport::WebExporter *m_running = nullptr;
    QLineEdit *m_folderEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
    QCheckBox *m_scormBox = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_openButton = nullptr;
    QString m_resultPath;
    bool m_busy = false;
};

// The command's window, opened modally through the state's modal runner.
void openWebExportWindow(EditorState &state, QWidget *parent);

} // namespace velunar::editor
