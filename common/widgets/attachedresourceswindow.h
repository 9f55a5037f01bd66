#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace velunar::document {
class Lesson;
class LessonPage;
} // namespace velunar::document

namespace velunar::media {
class MediaPlayer;
}

namespace velunar::ui {
class Prompter;
}

namespace velunar::widgets {

// The attached-resources window `附加资源`: lists the current page's attached resources (video,
// music, animation, picture and document files), adds and deletes them (editor only) and
// demonstrates them: videos, pictures and animations in the resource viewer, music inside the
// window, documents with the desktop's default application.
//
// The resources are the page's attached resources in the lesson model; the editor's window
// hands every add and delete to the editor, which makes it an undoable change of the lesson.
class AttachedResourcesWindow : public QDialog {
    Q_OBJECT
public:
    // The editor's window adds and deletes; the player's shows and demonstrates only.
    enum class Mode { Editor, Player };

    struct Context {
        document::Lesson *lesson = nullptr;
        int page = 1;
        Mode mode = Mode::Editor;
        ui::Prompter *prompter = nullptr;
        // The resource music player; the caller keeps it. nullptr: the window has its own.
        media::MediaPlayer *musicPlayer = nullptr;
        // Makes an add (true) or a delete (false) of a resource in the lesson. Empty: the window
        // changes the page's attached resources itself.
        std::function<void(const QString &category, const QString &path, bool add)> change;
        // Opens the resource viewer window modally on the demonstrated kind and path.
        std::function<void(const QString &kind, const QString &path)> openViewer;
        // The desktop's default application for a file; empty when none (default: the MIME
        // database and mimeapps.list).
        std::function<QString(const QString &path)> defaultApplication;
        // Opens a document with the desktop's default application (default: xdg-open, the path
        // as one argument, the file's folder as working folder).
        std::function<bool(const QString &path)> openDocument;
        // The player's packaged projects keep bare file names: maps a stored entry of a category
        // to the path listed and demonstrated. Empty: entries are used as they are.
        std::function<QString(const QString &category, const QString &entry)> resolvePath;
    };

    // The five categories in list order, with their list words.
    static const QStringList &categories();
    // Whether two paths name the same resource: equal after turning the ASCII letters a-z into
    // A-Z; other characters are compared as they are.
    static bool samePath(const QString &a, const QString &b);

    explicit AttachedResourcesWindow(const Context &context, QWidget *parent = nullptr);
    // Stops and closes the resource music player.
    ~AttachedResourcesWindow() override;

    // Adds file path to a category ("视频" ... "文档") as the add menu does after the file
    // dialog. False when refused (duplicate, or no to the association question).
    bool addResource(const QString &category, const QString &path);
    // The add menu's command for a category: file dialog, then addResource.
    void addCommand(const QString &category);
    // `删除按钮`: deletes the selected resource.
    void deleteSelected();
    // `演示按钮` or a double-click: demonstrates the selected resource.
    void demonstrate();
    // The music timer's tick (tests call it instead of waiting for the timer).
    void musicTimerTick();
    void updateDemoButton();

    int resourceCount() const { return m_count; }
    QString demonstratedKind() const { return m_demoKind; }
    QString demonstratedPath() const { return m_demoPath; }
    QString playingPath() const { return m_playingPath; }
    // The music timer's interval; 0 while it is stopped.
    int musicTimerInterval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    QTreeWidget *list() const { return m_list; }
    QMenu *addMenu() const { return m_addMenu; }
    QAbstractButton *demoButton() const { return m_demoButton; }
    media::MediaPlayer &musicPlayer() const { return *m_player; }

private:
    void loadList();
    void appendRow(const QString &category, const QString &path);
    void setMusicTimer(int ms);
    void stopMusic();
    document::LessonPage *page() const;
    void changeResources(const QString &category, const QString &path, bool add);

    Context m_context;
    std::unique_ptr<media::MediaPlayer> m_ownPlayer;
    media::MediaPlayer *m_player = nullptr;
    QTreeWidget *m_list = nullptr;
    QMenu *m_addMenu = nullptr;
    QAbstractButton *m_addButton = nullptr;
    QAbstractButton *m_deleteButton = nullptr;
    QAbstractButton *m_demoButton = nullptr;
    QTimer m_timer;
    int m_count = 0;
    QString m_demoKind;
    QString m_demoPath;
    QString m_playingPath;
    bool m_musicUsed = false; // the window has opened music
};

} // namespace velunar::widgets
