#pragma once

#include "avm1value.h"
#include "displayobject.h"
#include "swftypes.h"

#include <QPointF>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velunar::swf {

class Avm1;
struct ScriptLimits;
struct SwfInputEvent;

namespace limits {
inline constexpr int maxNesting = 32;                // clips inside clips
inline constexpr int maxInstances = 20000;           // display objects alive at once
inline constexpr int maxActionsPerTick = 2000;       // action blocks run per frame
inline constexpr int maxGotoSteps = 20000;           // frames walked by one goto
inline constexpr qsizetype maxWorkPerTick = 2000000; // display-list commands applied a frame
// The same work, for making one object: a frame can make a quarter of the objects that may be
// alive at once, so clips and buttons that keep replacing their own copies stop early.
inline constexpr qsizetype workPerInstance = maxWorkPerTick / (maxInstances / 4);
// Longest text a user may type into an input field, and the most a variables file gives.
inline constexpr qsizetype maxTypedText = 65536;
inline constexpr qint64 maxLoadedBytes = 1 << 20;
// Other movies scripts load into clips, kept parsed at once (a movie that loads itself into
// its own clips shares one copy).
inline constexpr int maxLoadedMovies = 16;
} // namespace limits

// Plays a Movie: display lists, timelines of the root and its clips, buttons and the frame
// actions. Time is driven from outside: each advance() is one frame.
class SwfPlayer {
public:
    // Builds the player and shows the first frame, unless start is false: then the caller
    // sets the hooks first (so the first frame's sounds are heard) and calls begin().
    explicit SwfPlayer(std::shared_ptr<const Movie> movie, bool start = true);
    void begin();
    // Bounds for the movie's scripts other than the usual limits (call before begin()).
    void setScriptLimits(const ScriptLimits &limits);
    ~SwfPlayer();
    SwfPlayer(const SwfPlayer &) = delete;
    SwfPlayer &operator=(const SwfPlayer &) = delete;

    const Movie &movie() const { return *m_movie; }
    std::shared_ptr<const Movie> moviePointer() const { return m_movie; }
    DisplayObject &root() const { return *m_root; }
    std::shared_ptr<DisplayObject> rootPointer() const { return m_root; }

    void advance();
    int currentFrame() const { return m_root->currentFrame + 1; }
    bool isPlaying() const { return m_root->playing; }
    void play() { m_root->playing = true; }
    void stop() { m_root->playing = false; }

    // Mouse input in stage twips; true when something changed on screen.
    bool mouseMove(const QPointF &stagePoint);
    bool mousePress(const QPointF &stagePoint);
    bool mouseRelease(const QPointF &stagePoint);
    bool isOverButton() const { return m_hover.lock() != nullptr; }
    // A key pressed, as the movie's key code: 1 left, 2 right, 3 home, 4 end, 5 insert,
    // 6 delete, 8 backspace, 13 enter, 14 up, 15 down, 16 page up, 17 page down, 18 tab,
    // 19 escape, 32..126 the character. The buttons on the display list that wait for the key
    // run their actions; true when any did.
    bool keyPress(int key);
    // An event of a recorded or forwarded input stream (stage pixels, the movie's key codes).
    void handleInput(const SwfInputEvent &event);
    // The mouse's last position in stage twips, and the keys held down (the movie's codes).
    QPointF mousePosition() const { return m_mouse; }
    bool isKeyDown(int keyCode) const { return m_keysDown.contains(keyCode); }
    int lastKeyCode() const { return m_lastKeyCode; }
    int lastKeyAscii() const { return m_lastKeyAscii; }
    // The folder movies loaded by this movie are read from; empty means none may be loaded.
    void setMovieFolder(const QString &folder) { m_movieFolder = folder; }
    QString movieFolder() const { return m_movieFolder; }

    // Whether the movie's scripts were stopped for holding more than limits::maxScriptMemory;
    // the movie plays on without them.
    bool scriptsStopped() const;
    // What the scripts' values hold now, in the bytes that limit counts.
    qint64 scriptMemory() const;

    // Hooks for sound and links; all optional.
    std::function<void(const SoundCharacter &, const SoundInfo &)> onStartSound;
    std::function<void(quint16 soundId)> onStopSound;
    std::function<void()> onStopAllSounds;
    std::function<void(const QByteArray &block)> onStreamBlock;
    std::function<void(const QString &url, const QString &target)> onGetUrl;
    // Each line a script traces, as the reference player prints it.
    std::function<void(const QString &line)> onTrace;

    // Used by the script interpreter.
    void gotoFrame(DisplayObject &clip, int frame, bool play);
    bool gotoLabel(DisplayObject &clip, const QString &label, bool play);
    std::shared_ptr<DisplayObject> createTextField(DisplayObject &parent, const QString &name,
                                                   int depth, const QRectF &bounds);
    void removeObject(DisplayObject &object);
    // Scripts remove only what lies at the depths they place at (0 up to just below 2^31 less
    // the timeline's 16384), never what the timeline placed.
    bool removableByScript(const DisplayObject &object) const;
    void queueActions(DisplayObject &target, const QByteArray &code);
    void runQueuedActions();
    quint64 tick() const { return m_tick; }
    QTransform worldTransform(const DisplayObject &object) const;
    // Bounds of an object's content in the coordinates of space (the stage when null), twips.
    QRectF boundsIn(const DisplayObject &object, const DisplayObject *space) const;
    // Whether a stage point (twips) falls on the object: on its bounds, or on its shapes.
    bool hitTest(const DisplayObject &object, const QPointF &stagePoint, bool shape) const;
    // The clip under the mouse other than the one being dragged, for _droptarget.
    DisplayObject *dropTarget() const;
    QString movieUrl() const { return m_movieUrl; }
    void setMovieUrl(const QString &url) { m_movieUrl = url; }
    void textChanged(DisplayObject &field);
    std::shared_ptr<DisplayObject> duplicateClip(DisplayObject &clip, const QString &name,
                                                 int depth);
    std::shared_ptr<DisplayObject> createEmptyClip(DisplayObject &parent, const QString &name,
                                                   int depth);
    std::shared_ptr<DisplayObject> attachMovie(DisplayObject &parent, const QString &exportName,
                                               const QString &name, int depth);
    void swapDepths(DisplayObject &object, int depth);
    void startDrag(DisplayObject &object, bool lockCenter, const QRectF &pixelBounds);
    void stopDrag();
    bool isDragging() const { return !m_drag.expired(); }
    // Loading other movies and variables: only files in the movie's own folder.
    void loadMovie(DisplayObject &clip, const QString &url);
    // Puts the movie at url in the clip at once (a file that is no movie leaves it empty);
    // the file's size, or -1 when there is no such file the movie may read.
    qint64 loadMovieNow(DisplayObject &clip, const QString &url);
    void loadMovieNum(int level, const QString &url);
    void loadVariables(DisplayObject &clip, const QString &url);
    void unloadMovie(DisplayObject &clip);
    // The movie whose characters a clip's timeline places: the one loaded into it or into the
    // nearest clip above it, else the player's own.
    const Movie &movieOf(const DisplayObject &o) const;
    // The path of a file a movie asks for, when it lies inside the movie's folder; empty else.
    QString resolveLocalFile(const QString &url) const;
    void callFrame(DisplayObject &clip, const QString &frame);
    SwfDrawing &drawing(DisplayObject &clip);
    void drawingChanged(DisplayObject &clip);
    void applyTextFormat(DisplayObject &field,
                         const std::function<Avm1Value(const QString &)> &get);
    void startExportedSound(const QString &exportName);
    // The text field that takes typed keys, if any.
    DisplayObject *focusedText() const { return m_focus.lock().get(); }
    void setFocus(DisplayObject *field);

private:
    struct PendingAction {
        std::weak_ptr<DisplayObject> target;
        QByteArray code;
        QString handler; // a script handler to call instead of code (onLoad, onPress, ...)
    };
    void queueHandler(DisplayObject &target, const QString &handler);
    // Queues a clip's placed handlers for an event and its script handler of that name.
    void queueClipEvent(DisplayObject &clip, quint32 event, const char *handler);
    void queueClipEventEverywhere(DisplayObject &container, quint32 event, const char *handler,
                                  int &budget);
    void collectClips(DisplayObject &container, std::vector<std::shared_ptr<DisplayObject>> &out,
                      int &budget) const;
    bool isInteractiveClip(const DisplayObject &o) const;
    void fireClip(DisplayObject &clip, quint32 event, const char *handler);
    void updateDrag();
    bool hitContent(const DisplayObject &o, const QTransform &t, const QPointF &p,
                    int &budget) const;
    void boundsOfContent(const DisplayObject &o, const QTransform &t, QRectF &out,
                         int &budget) const;
    DisplayObject *objectAt(DisplayObject &container, const QTransform &t, const QPointF &p,
                            const DisplayObject *skip, int &budget) const;
    void typeInto(DisplayObject &field, int keyCode, QChar character);
    void runPendingLoads();
    std::shared_ptr<DisplayObject> instantiate(const Movie &movie, quint16 characterId,
                                               int nesting);
    // Puts a movie read from a file in place of a clip's timeline and contents.
    // The file's size when it is a movie, else 0.
    qint64 replaceWithMovie(DisplayObject &clip, const QString &path);
    // Takes an object off the display list: released at once, or once its unload handlers ran.
    void takeOff(const std::shared_ptr<DisplayObject> &o);
    void releaseUnloaded();
    void initInstance(DisplayObject &object, int nesting);
    void executeFrame(DisplayObject &clip, int frame, bool withActions, int nesting);
    void applyPlace(DisplayObject &clip, const FrameCommand &c, int nesting);
    void runFrameCommand(DisplayObject &clip, const FrameCommand &c);
    void removeDepth(DisplayObject &clip, int depth);
    void rebuildTo(DisplayObject &clip, int frame, int nesting);
    void advanceClip(DisplayObject &clip, int nesting);
    void setButtonState(DisplayObject &button, int state, int nesting);
    void fireButton(DisplayObject &button, int conditionBits);
    void collectKeyActions(DisplayObject &container, int key, int &budget);
    std::shared_ptr<DisplayObject> buttonAt(const QPointF &stagePoint) const;
    std::shared_ptr<DisplayObject> buttonAtIn(DisplayObject &container, const QTransform &t,
                                              const QPointF &p) const;
    bool hitCharacter(const Movie &movie, const Character *c, const QPointF &local, int nesting,
                      int &budget) const;
    int nestingOf(const DisplayObject &o) const;
    void releaseInstance(DisplayObject &object);

    std::shared_ptr<const Movie> m_movie;
    std::shared_ptr<DisplayObject> m_root;
    std::unique_ptr<Avm1> m_avm;
    std::vector<PendingAction> m_queue;
    std::weak_ptr<DisplayObject> m_hover;
    std::weak_ptr<DisplayObject> m_pressed;
    QPointF m_mouse;
    QSet<int> m_keysDown;
    int m_lastKeyCode = 0;
    int m_lastKeyAscii = 0;
    QString m_movieFolder;
    QString m_movieUrl;
    std::weak_ptr<DisplayObject> m_drag;
    QPointF m_dragOffset;
    bool m_dragLockCenter = false;
    QRectF m_dragBounds; // pixels in the parent's space; null: no constraint
    std::weak_ptr<DisplayObject> m_focus;
    std::weak_ptr<DisplayObject> m_lastDrop;
    struct PendingLoad {
        std::weak_ptr<DisplayObject> clip;
        QString path;
        bool movie = false; // a movie to play in the clip; else variables for it
        QString query;      // what followed "?" in the movie's address
    };
    // Clips taken off the display list whose unload handlers have yet to run.
    std::vector<std::shared_ptr<DisplayObject>> m_unloading;
    std::vector<PendingLoad> m_loads;
    std::map<QString, std::shared_ptr<const Movie>> m_loadedMovies; // by file
    quint64 m_tick = 0;
    int m_instances = 0;
    int m_unnamed = 0; // placed objects without a name are called instance1, instance2, ...
    qsizetype m_work = limits::maxWorkPerTick;
    bool m_running = false;
    bool m_begun = false;
};

} // namespace velunar::swf
