#pragma once

#include "courseware/packager.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace velunar::editor {

struct EditorState;

// "课件项目打包": the author picks a new output folder (typed, or browsed with the data,
// data001, … proposal) and starts the packaging pipeline. Collecting and the confirmation run
// on the interface thread; copying, archiving and writing the executable run on a worker
// thread while the window keeps repainting its status text and progress bar. While that work
// runs the window cannot be closed and its buttons are disabled.
class PackagingWindow : public QDialog {
    Q_OBJECT
public:
    PackagingWindow(EditorState &state, const courseware::Packager::Carried &carried,
                    QWidget *parent = nullptr);

    // The browse button's work: the folder browser, then the proposal into the edit box.
    void browse();
    // The start button's work; returns when the run has ended.
    void startPackaging();
    bool isBusy() const { return m_busy; }

    static QString browseTitle();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void showStatus(const QString &text);
    void showProgress(qint64 value, qint64 maximum);
    void tell(const courseware::Packager::Message &message);
    bool runBuild(courseware::Packager &packager);

    EditorState &m_state;
    courseware::Packager::Carried m_carried;
    QLineEdit *m_folderEdit = nullptr;
    QPushButton *m_browseButton = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QPushButton *m_startButton = nullptr;
    bool m_busy = false;
};

// The Package command's window: opened modally through the state's modal runner, with the
// player program and backgrounds the editor carries.
void openPackagingWindow(EditorState &state, QWidget *parent);

} // namespace velunar::editor
