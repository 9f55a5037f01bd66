#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velunar::updater {

// The first window of the updater: which program is served, the installed and the latest
// version, and the release notes; the user confirms or cancels the update. Closing the window
// with its frame counts as cancelling.
class ConfirmationWindow : public QWidget {
    Q_OBJECT
public:
    explicit ConfirmationWindow(QWidget *parent = nullptr);

    void setProductId(const QString &text);
    void setProgramName(const QString &text);
    void setLatestVersion(const QString &text);
    void setInstalledVersion(const QString &text);
    void setReleaseNotes(const QString &text);
    QString productId() const;
    QString programName() const;
    QString latestVersion() const;

    // Closes the window without reporting a cancel.
    void dismiss();

signals:
    void confirmed();
    void cancelled();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *m_productId;
    QLabel *m_programName;
    QLabel *m_installedVersion;
    QLabel *m_latestVersion;
    QPlainTextEdit *m_notes;
    bool m_dismissed = false;
};

} // namespace velunar::updater
