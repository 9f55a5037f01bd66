/*
 * Plays a parsed SWF movie by keeping a tree of DisplayObjects rooted at m_root and changing it
 * frame by frame from each timeline's place, remove, action and sound commands. Frame actions,
 * clip events and named handlers are not run where they arise: they go into m_queue as weak
 * references and are run together by runQueuedActions through the Avm1 engine. advance drives each
 * tick, and handleInput drives mouse and key events, hit tests, button states, dragging and text
 * entry. The work budget m_work, the count m_instances and the visit budgets bound how much a
 * movie can make or walk in one tick. Objects removed while they still have unload handlers wait
 * in m_unloading until their queued handlers have run.
 */
#include "swfplayer.h"

#include "avm1.h"
#include "swfdrawing.h"
#include "swfinputscript.h"
#include "swfparser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>

namespace velunar::swf {

// The movie must not be null: its timeline is taken at once. Passing start as false leaves the
// first frame unrun until begin or advance is called.
SwfPlayer::SwfPlayer(std::shared_ptr<const Movie> movie, bool start)
    : m_movie(std::move(movie)), m_root(std::make_shared<DisplayObject>()),
      m_avm(std::make_unique<Avm1>(*this))
{
    // The root is a sprite with no character, so its timeline comes straight from the movie, and
    // it counts as one live instance from the start.
    m_root->kind = CharacterKind::Sprite;
    m_root->timeline = &m_movie->timeline;
    m_instances = 1;
    if (start)
        begin();
}

void SwfPlayer::begin()
{
    // begin is called from the constructor and again from every advance, so this guard makes only
    // the first call do anything.
    if (m_begun)
        return;
    m_begun = true;
    // Init actions are queued before frame 0 is executed, so they run ahead of the frame's own
    // actions in the same queue.
    for (const QByteArray &code : m_movie->initActions)
        queueActions(*m_root, code);
    executeFrame(*m_root, 0, true, 0);
    runQueuedActions();
    // runTickEnd may queue more work, so the queue is drained a second time. Objects taken off
    // during either pass are freed only after both passes.
    m_avm->runTickEnd();
    runQueuedActions();
    releaseUnloaded();
}

void SwfPlayer::setScriptLimits(const ScriptLimits &limits)
{
    m_avm->setLimits(limits);
}

SwfPlayer::~SwfPlayer()
{
    // Subtrees still waiting for unload handlers are released first, so the instance count and
    // parent links are settled before the engine lets go of the root's objects.
    releaseUnloaded();
    m_avm->releaseObjects(*m_root);
}

// Walks from the object up through its parents and returns the movie of the nearest clip that had
// one loaded into it. With none it falls back to the main movie, so character ids are always
// looked up in the file that placed them.
const Movie &SwfPlayer::movieOf(const DisplayObject &o) const
{
    for (const DisplayObject *p = &o; p; p = p->parent)
        if (p->loadedMovie)
            return *p->loadedMovie;
    return *m_movie;
}

std::shared_ptr<DisplayObject> SwfPlayer::instantiate(const Movie &movie, quint16 characterId,
                                                      int nesting)
{
    // Fonts, sounds and bitmaps are never placed as objects of their own, so a place command
    // naming one makes nothing.
    const Character *c = movie.character(characterId);
    if (!c || c->kind == CharacterKind::Font || c->kind == CharacterKind::Sound ||
        c->kind == CharacterKind::Bitmap)
        return nullptr;
    if (nesting > limits::maxNesting || m_instances >= limits::maxInstances)
        return nullptr;
    // Making an object is part of the frame's work. Clips and buttons that hold themselves,
    // replacing each copy at the same depth, would otherwise make and drop copies without end
    // while the number alive stays small.
    if (m_work <= 0)
        return nullptr;
    // Each new object spends workPerInstance from the tick's budget. Once m_work reaches zero,
    // further places in the same tick are refused until advance refills it.
    m_work -= limits::workPerInstance;
    auto o = std::make_shared<DisplayObject>();
    o->kind = c->kind;
    o->character = c;
    // bornTick lets advanceClip skip an object during the tick that made it, so a new clip does
    // not step past frame 0 straight away.
    o->bornTick = m_tick;
    ++m_instances;
    return o;
}

// Called after an object is linked into its parent. A sprite runs its frame 0 at once, so its
// children exist before any queued action can look for them.
void SwfPlayer::initInstance(DisplayObject &o, int nesting)
{
    if (o.kind == CharacterKind::Sprite && o.character) {
        o.timeline = &static_cast<const SpriteCharacter *>(o.character)->timeline;
        executeFrame(o, 0, true, nesting);
    } else if (o.kind == CharacterKind::Button) {
        setButtonState(o, 0, nesting);
    } else if (o.kind == CharacterKind::EditText && o.character) {
        const auto *e = static_cast<const EditTextCharacter *>(o.character);
        auto t = std::make_unique<TextFieldState>();
        t->bounds = e->bounds;
        t->text = e->initialText;
        t->html = e->html;
        t->border = e->border;
        t->background = e->border;
        // An edit field with no colour of its own shows black text.
        t->textColor = e->hasTextColor ? e->textColor : QColor(Qt::black);
        t->fontId = e->fontId;
        // The font is looked up in the field's own movie, and only a character of kind Font
        // supplies the name and style. Otherwise fontName keeps its default.
        if (const Character *f = movieOf(o).character(e->fontId);
            f && f->kind == CharacterKind::Font) {
            const auto *font = static_cast<const FontCharacter *>(f);
            t->fontName = font->name;
            t->bold = font->bold;
            t->italic = font->italic;
        }
        t->size = e->height;
        t->embedFonts = e->useOutlines;
        t->multiline = e->multiline;
        t->wordWrap = e->wordWrap;
        t->password = e->password;
        t->align = e->align;
        t->leftMargin = e->leftMargin;
        t->rightMargin = e->rightMargin;
        t->indent = e->indent;
        t->leading = e->leading;
        t->variable = e->variableName;
        t->input = !e->readOnly;
        t->selectable = !e->noSelect;
        o.textField = std::move(t);
    }
}

// Lowers the live count once for this object and once for each descendant, through recursion over
// the children map. The map itself is not cleared, so a subtree can still be walked after its
// release.
void SwfPlayer::releaseInstance(DisplayObject &object)
{

    // A removed subtree may outlive its removal while a script still runs for it; its parent
    // links are cut so nothing reaches a freed owner.
    m_instances -= 1;
    object.parent = nullptr;
    // Clearing the script properties drops whatever the object's variables hold, while the script
    // object itself stays valid for any reference still pointing at it.
    if (object.script)
        object.script->properties.clear();
    for (auto &[depth, child] : object.children)
        releaseInstance(*child);
}

void SwfPlayer::applyPlace(DisplayObject &clip, const FrameCommand &c, int nesting)
{
    auto it = clip.children.find(c.depth);
    std::shared_ptr<DisplayObject> target;
    if (it != clip.children.end())
        target = it->second;
    // A command with a character either makes a new object or, as a move onto the same character,
    // only updates the present one. A command without a character can only update.
    const bool replace = c.hasCharacter || c.characterId != 0;
    // Moving onto a depth that already holds the same character id keeps that instance and its
    // state. It falls through to the update path below instead of replacing it.
    if (replace &&
        !(c.move && target && target->character && target->character->id == c.characterId)) {
        auto fresh = instantiate(movieOf(clip), c.characterId, nesting + 1);
        // When instantiate refuses (too deep, too many objects or no work left), the old object
        // stays at the depth untouched.
        if (!fresh)
            return;
        fresh->depth = c.depth;
        fresh->parent = &clip;
        // When a move swaps the character, the new object first takes the old one's placement. Any
        // field the command carries then overrides it below.
        if (target && c.move) {
            // Replacing the character keeps the old instance's placement unless given anew.
            fresh->matrix = target->matrix;
            fresh->cxform = target->cxform;
            fresh->name = target->name;
            fresh->clipDepth = target->clipDepth;
            fresh->ratio = target->ratio;
        }
        // The old object is released before the map slot is overwritten, so the live count falls
        // by the size of its whole subtree.
        if (target)
            releaseInstance(*target);
        clip.children[c.depth] = fresh;
        target = fresh;
        if (c.hasMatrix)
            target->matrix = c.matrix;
        if (c.hasCxform)
            target->cxform = c.cxform;
        if (c.ratio >= 0)
            target->ratio = c.ratio;
        if (!c.name.isEmpty())
            target->name = c.name;
        else if (target->name.isEmpty())
            target->name = QStringLiteral("instance%1").arg(++m_unnamed);
        if (c.clipDepth)
            target->clipDepth = c.clipDepth;
        if (c.hasVisible)
            target->visible = c.visible;
        target->applyLook(c);
        // A five-byte data block whose first byte is 1 gives an opaque background, read in the
        // order red, green, blue, alpha from bytes 1 to 4.
        if (c.data.size() == 5 && c.data[0] == 1)
            target->opaqueBackground =
                QColor(quint8(c.data[1]), quint8(c.data[2]), quint8(c.data[3]), quint8(c.data[4]));
        target->clipActions = c.clipActions;
        // Initialize clip actions are queued before initInstance runs frame 0, which may queue
        // that clip's own frame actions. The Load event is queued after them, and only clips get
        // one.
        queueClipEvent(*target, ClipAction::Initialize, nullptr);
        initInstance(*target, nesting + 1);
        if (target->isClip())
            queueClipEvent(*target, ClipAction::Load, "onLoad");
        return;
    }
    // An update to an empty depth is ignored.
    if (!target)
        return;
    if (c.hasMatrix)
        target->matrix = c.matrix;
    if (c.hasCxform)
        target->cxform = c.cxform;
    if (c.ratio >= 0)
        target->ratio = c.ratio;
    if (!c.name.isEmpty())
        target->name = c.name;
    if (c.clipDepth)
        target->clipDepth = c.clipDepth;
    if (c.hasVisible)
        target->visible = c.visible;
    target->applyLook(c);
}

// Does nothing when the depth is empty. Otherwise the object leaves the map at once, though
// takeOff may keep it alive for its unload handlers.
void SwfPlayer::removeDepth(DisplayObject &clip, int depth)
{
    auto it = clip.children.find(depth);
    if (it == clip.children.end())
        return;
    takeOff(it->second);
    clip.children.erase(it);
}

void SwfPlayer::takeOff(const std::shared_ptr<DisplayObject> &o)
{
    // The parent link is cut first, so the unloading subtree no longer counts as part of the
    // display list while its handlers run.
    o->parent = nullptr;
    // Clips (this one and those inside it) that ask to hear of their unloading keep their
    // variables until their handlers ran.
    auto hears = [&](const DisplayObject &c) {
        if (!c.isClip())
            return false;
        for (const ClipAction &a : c.clipActions)
            if (a.events & ClipAction::Unload)
                return true;
        if (!c.script)
            return false;
        const Avm1Value f = m_avm->get(Avm1Value::fromObject(c.script), QStringLiteral("onUnload"));
        return f.isObject() && f.object->isFunction;
    };
    std::vector<DisplayObject *> listening;
    std::vector<DisplayObject *> pending{o.get()};
    // The walk is iterative and stops after maxInstances visits, so a very deep or cyclic subtree
    // cannot run without end.
    int budget = limits::maxInstances;
    while (!pending.empty() && --budget > 0) {
        DisplayObject *c = pending.back();
        pending.pop_back();
        if (hears(*c))
            listening.push_back(c);
        for (auto &[depth, child] : c->children)
            pending.push_back(child.get());
    }
    // With no listeners the subtree is released at once. Otherwise the Unload events are queued
    // and the subtree is kept in m_unloading until releaseUnloaded runs after the queue.
    if (listening.empty()) {
        releaseInstance(*o);
        return;
    }
    for (DisplayObject *c : listening)
        queueClipEvent(*c, ClipAction::Unload, "onUnload");
    m_unloading.push_back(o);
}

void SwfPlayer::releaseUnloaded()
{
    // Swapping first gives an empty m_unloading, so anything taken off during the release waits
    // for the next call instead of changing the vector while it is walked.
    std::vector<std::shared_ptr<DisplayObject>> unloaded;
    unloaded.swap(m_unloading);
    for (const auto &o : unloaded)
        releaseInstance(*o);
}

void SwfPlayer::executeFrame(DisplayObject &clip, int frame, bool withActions, int nesting)
{
    // Frames out of range, or a clip with no timeline, are ignored without changing currentFrame.
    if (!clip.timeline || frame < 0 || frame >= int(clip.timeline->frames.size()))
        return;
    clip.currentFrame = frame;
    // A frame costs its number of commands plus one, so a frame with 3 commands takes 4 from
    // m_work, and even an empty frame costs 1.
    m_work -= qsizetype(clip.timeline->frames[size_t(frame)].size()) + 1;
    // A frame's own actions run before those of the clips it places.
    if (withActions)
        for (const FrameCommand &c : clip.timeline->frames[size_t(frame)])
            if (c.type == CommandType::Action)
                runFrameCommand(clip, c);
    // Places and removes are applied after the actions are queued. The actions only run later, so
    // they see the finished display list of this frame.
    for (const FrameCommand &c : clip.timeline->frames[size_t(frame)]) {
        switch (c.type) {
        case CommandType::Place:
            applyPlace(clip, c, nesting);
            break;
        case CommandType::Remove:
            removeDepth(clip, c.depth);
            break;
        case CommandType::Action:
            break;
        case CommandType::StartSound:
        case CommandType::StreamBlock:
            // Frames a goto walks over are not heard and run no actions.
            if (withActions)
                runFrameCommand(clip, c);
            break;
        }
    }
}

// Runs the commands that are not display-list changes. Place and Remove fall to the default case
// and do nothing here, which lets rebuildTo pass every command of a frame through this method.
void SwfPlayer::runFrameCommand(DisplayObject &clip, const FrameCommand &c)
{
    switch (c.type) {
    case CommandType::Action:
        queueActions(clip, c.data);
        break;
    case CommandType::StartSound:
        if (const Character *s = movieOf(clip).character(c.characterId);
            s && s->kind == CharacterKind::Sound) {
            // A start-sound command whose sound info says stop reports the character id to
            // onStopSound instead of starting anything. Missing callbacks make both cases silent.
            if (c.sound.stop) {
                if (onStopSound)
                    onStopSound(c.characterId);
            } else if (onStartSound) {
                onStartSound(*static_cast<const SoundCharacter *>(s), c.sound);
            }
        }
        break;
    case CommandType::StreamBlock:
        // Stream blocks are passed on only from the root timeline. Those in sprites or loaded
        // movies are dropped.
        if (&clip == m_root.get() && onStreamBlock)
            onStreamBlock(c.data);
        break;
    default:
        break;
    }
}

namespace {

// A move or replace changes only the fields its command carries.
void mergePlacement(FrameCommand &p, const FrameCommand &c)
{
    if (c.hasMatrix) {
        p.hasMatrix = true;
        p.matrix = c.matrix;
    }
    if (c.hasCxform) {
        p.hasCxform = true;
        p.cxform = c.cxform;
    }
    if (c.ratio >= 0)
        p.ratio = c.ratio;
    if (!c.name.isEmpty())
        p.name = c.name;
    if (c.clipDepth)
        p.clipDepth = c.clipDepth;
    if (c.hasVisible) {
        p.hasVisible = true;
        p.visible = c.visible;
    }
    if (c.hasFilters) {
        p.hasFilters = true;
        p.filters = c.filters;
    }
    if (c.hasBlendMode) {
        p.hasBlendMode = true;
        p.blendMode = c.blendMode;
    }
    if (c.hasCacheAsBitmap) {
        p.hasCacheAsBitmap = true;
        p.cacheAsBitmap = c.cacheAsBitmap;
    }
}

} // namespace

// Needs a timeline and a frame within range: both callers pass a bounded frame or 0 on a timeline
// of more than one frame. It replays every frame from 0 up to the target, so it costs the same
// work as executing them all.
void SwfPlayer::rebuildTo(DisplayObject &clip, int frame, int nesting)
{
    // The display list as frames 0..frame leave it, compared with what is there now: objects
    // with the same character at the same depth stay (and keep their own state).
    struct Slot {
        FrameCommand place;
        quint16 characterId = 0;
    };
    std::map<int, Slot> wanted;
    // Replaying uses the same rule as applyPlace: a new character, or any character not moved onto
    // the same id, starts a fresh slot. A move keeps the earlier slot's placement and merges over
    // it.
    for (int f = 0; f <= frame; ++f) {
        m_work -= qsizetype(clip.timeline->frames[size_t(f)].size()) + 1;
        for (const FrameCommand &c : clip.timeline->frames[size_t(f)]) {
            if (c.type == CommandType::Remove) {
                wanted.erase(c.depth);
            } else if (c.type == CommandType::Place) {
                auto it = wanted.find(c.depth);
                if ((c.hasCharacter || c.characterId) &&
                    (!c.move || it == wanted.end() || it->second.characterId != c.characterId)) {
                    Slot s;
                    if (it != wanted.end() && c.move)
                        s.place = it->second.place;
                    s.characterId = c.characterId;
                    mergePlacement(s.place, c);
                    if (!c.data.isEmpty())
                        s.place.data = c.data;
                    // A fresh slot takes clip actions only from the command that created it.
                    s.place.clipActions = c.clipActions;
                    wanted[c.depth] = s;
                } else if (it != wanted.end()) {
                    mergePlacement(it->second.place, c);
                }
            }
        }
    }
    for (auto it = clip.children.begin(); it != clip.children.end();) {
        auto slot = wanted.find(it->first);
        const DisplayObject &child = *it->second;
        // Children created or moved by scripts are always kept, even at depths the target frame
        // would leave empty. Timeline children stay only where the target frame wants the same
        // character id.
        const bool keep = child.scripted || (slot != wanted.end() && child.character &&
                                             child.character->id == slot->second.characterId);
        if (keep) {
            ++it;
        } else {
            takeOff(it->second);
            it = clip.children.erase(it);
        }
    }
    for (auto &[depth, slot] : wanted) {
        FrameCommand c = slot.place;
        c.type = CommandType::Place;
        c.depth = depth;
        auto existing = clip.children.find(depth);
        // A kept timeline child is reset to exactly the placement the replay gives: a field the
        // replay never set returns to its default (identity matrix, no colour change, ratio 0).
        // Its name changes only when the replay names it.
        if (existing != clip.children.end() && !existing->second->scripted) {
            DisplayObject &o = *existing->second;
            o.matrix = c.hasMatrix ? c.matrix : Matrix();
            o.cxform = c.hasCxform ? c.cxform : ColorTransform();
            o.ratio = c.ratio >= 0 ? c.ratio : 0;
            if (!c.name.isEmpty())
                o.name = c.name;
            o.clipDepth = c.clipDepth;
            o.filters = c.filters;
            o.blendMode = c.blendMode;
            o.cacheAsBitmap = c.cacheAsBitmap;
            continue;
        }
        // A slot with nothing alive at its depth, or one held by a scripted object, goes through
        // applyPlace as a fresh placement. A scripted object at that depth is then replaced.
        c.characterId = slot.characterId;
        c.hasCharacter = true;
        c.move = false;
        applyPlace(clip, c, nesting);
    }
    clip.currentFrame = frame;
    // Sounds and actions of the target frame only: a looping timeline hears its first
    // frame's sounds again on every loop.
    for (const FrameCommand &c : clip.timeline->frames[size_t(frame)])
        runFrameCommand(clip, c);
}

void SwfPlayer::gotoFrame(DisplayObject &clip, int frame, bool play)
{
    if (!clip.timeline)
        return;
    // Scripts that jump back and forth without end stop moving once this frame's work is spent.
    if (m_work <= 0)
        return;
    const int count = int(clip.timeline->frames.size());
    // The frame is clamped into the timeline, so a goto past the end lands on the last frame and a
    // negative one on frame 0.
    frame = qBound(0, frame, count - 1);
    // The playing flag is set even when the clip is already on the target frame, so a goto to the
    // current frame can still stop or start it.
    clip.playing = play;
    const int nesting = nestingOf(clip);
    if (frame == clip.currentFrame)
        return;
    // Short forward jumps step through the frames in between without running their actions or
    // sounds. From frame 2 to 5, frames 3 and 4 only change the display list and frame 5 runs
    // everything. Backward jumps and jumps longer than maxGotoSteps rebuild from frame 0 instead.
    if (frame > clip.currentFrame && frame - clip.currentFrame <= limits::maxGotoSteps) {
        for (int f = clip.currentFrame + 1; f <= frame; ++f)
            executeFrame(clip, f, f == frame, nesting);
    } else {
        rebuildTo(clip, frame, nesting);
    }
}

bool SwfPlayer::gotoLabel(DisplayObject &clip, const QString &label, bool play)
{
    if (!clip.timeline)
        return false;
    // Labels match without regard to case. The first match in the label map's order wins, and the
    // return value says only whether a label matched, not whether the goto moved.
    for (auto it = clip.timeline->labels.begin(); it != clip.timeline->labels.end(); ++it) {
        if (it.key().compare(label, Qt::CaseInsensitive) == 0) {
            gotoFrame(clip, it.value(), play);
            return true;
        }
    }
    return false;
}

// Counts ancestors and stops at 1000, so a broken parent chain cannot loop without end.
int SwfPlayer::nestingOf(const DisplayObject &o) const
{
    int n = 0;
    for (const DisplayObject *p = o.parent; p && n < 1000; p = p->parent)
        ++n;
    return n;
}

void SwfPlayer::advanceClip(DisplayObject &clip, int nesting)
{
    // Children move on before their parent: their frame actions run first.
    std::vector<std::shared_ptr<DisplayObject>> children;
    children.reserve(clip.children.size());
    for (auto &[depth, child] : clip.children)
        children.push_back(child);
    for (auto &child : children) {
        // Skips a child that was removed or moved elsewhere since the copy, and one made during
        // this tick.
        if (child->parent != &clip || child->bornTick == m_tick)
            continue;
        if (child->kind == CharacterKind::Sprite || child->kind == CharacterKind::Button)
            advanceClip(*child, nesting + 1);
    }
    // Single-frame clips never advance. At the end of the timeline the clip goes back through
    // rebuildTo: with 3 frames and currentFrame 2, next is 3, so it rebuilds to frame 0.
    if (clip.isClip() && clip.timeline && clip.playing && clip.frameCount() > 1) {
        const int next = clip.currentFrame + 1;
        if (next >= clip.frameCount())
            rebuildTo(clip, 0, nesting);
        else
            executeFrame(clip, next, true, nesting);
    }
}

void SwfPlayer::advance()
{
    // Calling begin here lets a player built without start begin on its first tick.
    begin();
    ++m_tick;
    // Each tick refills the work budget that instantiate, executeFrame, rebuildTo, gotoFrame and
    // createEmptyClip spend.
    m_work = limits::maxWorkPerTick;
    m_avm->startTick();
    runPendingLoads();
    // Timers get the movie time in milliseconds from the tick count. At tick 30 and 12 frames a
    // second that is 2500. A frame rate below 1 is treated as 1.
    m_avm->runTimers(qint64(double(m_tick) * 1000.0 / std::max(1.0, m_movie->frameRate)));
    // Every clip's enterFrame handlers, then the frames' own actions.
    int budget = limits::maxInstances;
    // Enter-frame events are queued before advanceClip queues any frame actions, so every clip's
    // enterFrame code runs ahead of this tick's frame actions.
    queueClipEventEverywhere(*m_root, ClipAction::EnterFrame, "onEnterFrame", budget);
    advanceClip(*m_root, 0);
    runQueuedActions();
    m_avm->runTickEnd();
    runQueuedActions();
    releaseUnloaded();
    updateDrag();
}

// Empty code is dropped. A full queue silently drops new actions, so no more than
// maxActionsPerTick wait at once.
void SwfPlayer::queueActions(DisplayObject &target, const QByteArray &code)
{
    if (code.isEmpty())
        return;
    if (m_queue.size() < size_t(limits::maxActionsPerTick))
        m_queue.push_back({target.weak_from_this(), code, {}});
}

void SwfPlayer::runQueuedActions()
{
    // A call made while the queue is already running returns at once. The running loop picks up
    // anything queued meanwhile, because new items go to the back of the same queue.
    if (m_running)
        return;
    m_running = true;
    int budget = limits::maxActionsPerTick;
    m_avm->startTick();
    // At most maxActionsPerTick items run per call. Whatever is left after that is thrown away by
    // the clear below, not carried over.
    while (!m_queue.empty() && budget-- > 0) {
        PendingAction a = std::move(m_queue.front());
        m_queue.erase(m_queue.begin());
        if (auto target = a.target.lock()) {
            // An entry with a handler name calls that handler on the target; otherwise its byte
            // code is run with the target as its clip.
            if (!a.handler.isEmpty())
                m_avm->callHandler(*target, a.handler);
            else
                m_avm->run(a.code, target);
        }
    }
    m_queue.clear();
    m_avm->endTick();
    m_running = false;
}

bool SwfPlayer::scriptsStopped() const
{
    return m_avm->isStopped();
}

qint64 SwfPlayer::scriptMemory() const
{
    return m_avm->heldBytes();
}

std::shared_ptr<DisplayObject> SwfPlayer::createTextField(DisplayObject &parent,
                                                          const QString &name, int depth,
                                                          const QRectF &bounds)
{
    // Text fields made by script skip the work budget that instantiate and createEmptyClip spend,
    // and are bounded only by the live instance count.
    if (m_instances >= limits::maxInstances)
        return nullptr;
    // Whatever already sits at the depth is taken off first.
    removeDepth(parent, depth);
    auto o = std::make_shared<DisplayObject>();
    ++m_instances;
    o->kind = CharacterKind::EditText;
    o->parent = &parent;
    o->depth = depth;
    o->name = name;
    o->scripted = true;
    o->bornTick = m_tick;
    o->textField = std::make_unique<TextFieldState>();
    o->textField->bounds = bounds;
    o->textField->fontName = QStringLiteral("Times New Roman");
    // Sizes are kept in twips, so 12 * 20 gives 240 for a 12-point default.
    o->textField->size = 12 * 20;
    parent.children[depth] = o;
    return o;
}

// The depth is moved into 64-bit range before subtracting, so extreme depths cannot overflow.
// Depth 16384 gives 0 and is removable, while a timeline depth such as 100 gives -16284 and is
// not.
bool SwfPlayer::removableByScript(const DisplayObject &object) const
{
    const qint64 depth = qint64(object.depth) - 16384;
    return depth >= 0 && depth < 2130690032;
}

void SwfPlayer::removeObject(DisplayObject &object)
{
    // An object with no parent, such as the root or one already taken off, is left alone.
    if (object.parent)
        removeDepth(*object.parent, object.depth);
}

QTransform SwfPlayer::worldTransform(const DisplayObject &object) const
{
    QTransform t;
    // Multiplying in this order applies the object's own matrix first and then each ancestor's,
    // mapping the object's local coordinates to the stage.
    for (const DisplayObject *o = &object; o; o = o->parent)
        t = t * o->matrix.toTransform();
    return t;
}

void SwfPlayer::setButtonState(DisplayObject &button, int state, int nesting)
{
    // Objects that are not buttons only record the state number. A clip that acts as a button
    // keeps its own children.
    if (button.kind != CharacterKind::Button) {
        button.buttonState = state;
        return;
    }
    const auto *b = static_cast<const ButtonCharacter *>(button.character);
    if (!b)
        return;
    button.buttonState = state;
    // The children of the previous state are all released and rebuilt from the records for the new
    // one, so a child of a button keeps no state across a state change.
    for (auto &[depth, child] : button.children)
        releaseInstance(*child);
    button.children.clear();
    // Each record carries one bit per state: state 0 tests bit 1, state 2 tests bit 4. Records
    // without the state's bit are skipped.
    const int mask = 1 << state;
    for (const ButtonRecord &r : b->records) {
        if (!(r.states & mask))
            continue;
        auto o = instantiate(movieOf(button), r.characterId, nesting + 1);
        if (!o)
            continue;
        o->depth = r.depth;
        o->matrix = r.matrix;
        // A child's colour transform combines its record's own transform with the one given for
        // the whole button.
        o->cxform = r.cxform * b->cxform;
        o->filters = r.filters;
        o->blendMode = r.blendMode;
        o->parent = &button;
        // Two records at the same depth leave only the later one, and the earlier instance is
        // released so the count stays right.
        if (button.children.count(r.depth))
            releaseInstance(*button.children[r.depth]);
        button.children[r.depth] = o;
        initInstance(*o, nesting + 1);
    }
}

bool SwfPlayer::hitCharacter(const Movie &movie, const Character *c, const QPointF &local,
                             int nesting, int &budget) const
{
    // Sprites may place themselves many times over: the walk is bounded by a visit budget.
    if (!c || nesting > limits::maxNesting || --budget < 0)
        return false;
    switch (c->kind) {
    case CharacterKind::Shape: {
        const auto *s = static_cast<const ShapeCharacter *>(c);
        if (!s->bounds.contains(local))
            return false;
        // A shape with no built paths hits anywhere inside its bounds.
        if (!s->built)
            return true;
        if (s->built->outline.contains(local))
            return true;
        for (const auto &layer : s->built->layers)
            for (const auto &stroke : layer.strokes) {
                QPainterPathStroker stroker;
                // Strokes are tested with a width of at least 20 twips, so a very thin line can
                // still be hit.
                stroker.setWidth(qMax(stroke.style.width, 20.0));
                if (stroker.createStroke(stroke.path).contains(local))
                    return true;
            }
        return false;
    }
    case CharacterKind::MorphShape:
        return static_cast<const MorphShapeCharacter *>(c)->startBounds.contains(local);
    case CharacterKind::Text: {
        const auto *t = static_cast<const TextCharacter *>(c);
        // The point is taken back through the text's own matrix before its bounds are checked.
        return t->bounds.contains(t->matrix.toTransform().inverted().map(local));
    }
    case CharacterKind::EditText:
        return static_cast<const EditTextCharacter *>(c)->bounds.contains(local);
    case CharacterKind::Sprite: {
        const auto *sp = static_cast<const SpriteCharacter *>(c);
        if (sp->timeline.frames.empty())
            return false;
        // A sprite character is hit-tested from its first frame's place commands alone, each point
        // mapped through that command's matrix. Later frames and live state are not looked at.
        for (const FrameCommand &cmd : sp->timeline.frames.front()) {
            if (cmd.type != CommandType::Place || !cmd.characterId)
                continue;
            const QPointF p = cmd.matrix.toTransform().inverted().map(local);
            if (hitCharacter(movie, movie.character(cmd.characterId), p, nesting + 1, budget))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

std::shared_ptr<DisplayObject> SwfPlayer::buttonAtIn(DisplayObject &container, const QTransform &t,
                                                     const QPointF &p) const
{
    // Children are walked from the highest depth down, so the object drawn on top is found first.
    for (auto it = container.children.rbegin(); it != container.children.rend(); ++it) {
        DisplayObject &o = *it->second;
        // Mask layers, marked by clipDepth, and invisible objects never take the mouse.
        if (!o.visible || o.clipDepth)
            continue;
        const QTransform ot = o.matrix.toTransform() * t;
        if (o.kind == CharacterKind::Button) {
            const auto *b = static_cast<const ButtonCharacter *>(o.character);
            bool invertible = false;
            // A transform that cannot be inverted, such as a scale of zero, makes the object
            // unhittable instead of mapping to a wrong point.
            const QPointF local = ot.inverted(&invertible).map(p);
            if (!invertible)
                continue;
            for (const ButtonRecord &r : b->records) {
                // Bit 8 picks the records of state 3, the fourth state, and only those records
                // decide where a button can be hit.
                if (!(r.states & 8))
                    continue;
                bool ok = false;
                const QPointF rl = r.matrix.toTransform().inverted(&ok).map(local);
                int budget = 10000;
                if (ok &&
                    hitCharacter(movieOf(o), movieOf(o).character(r.characterId), rl, 1, budget))
                    return it->second;
            }
        } else if (o.kind == CharacterKind::Sprite) {
            // A clip with mouse handlers or mouse clip actions is hit as a whole and returned
            // itself. A miss on it also hides any buttons inside it.
            if (isInteractiveClip(o)) {
                int budget = 10000;
                if (hitContent(o, ot, p, budget))
                    return it->second;
                continue;
            }
            // Clips without mouse handlers are looked into for buttons deeper down.
            if (auto hit = buttonAtIn(o, ot, p))
                return hit;
        }
    }
    return nullptr;
}

std::shared_ptr<DisplayObject> SwfPlayer::buttonAt(const QPointF &stagePoint) const
{
    // Points are in twips in stage space, as handleInput turns them into before calling.
    return buttonAtIn(*m_root, m_root->matrix.toTransform(), stagePoint);
}

void SwfPlayer::fireButton(DisplayObject &button, int conditionBits)
{
    // Each condition bit is mapped to its clip event and handler name, so a clip acting as a
    // button gets the same events as a real one.
    static const struct {
        int bit;
        quint32 event;
        const char *handler;
    } events[] = {{0x0001, ClipAction::RollOver, "onRollOver"},
                  {0x0002, ClipAction::RollOut, "onRollOut"},
                  {0x0004, ClipAction::Press, "onPress"},
                  {0x0008, ClipAction::Release, "onRelease"},
                  {0x0010, ClipAction::DragOut, "onDragOut"},
                  {0x0020, ClipAction::DragOver, "onDragOver"},
                  {0x0040, ClipAction::ReleaseOutside, "onReleaseOutside"}};
    for (const auto &e : events)
        if (conditionBits & e.bit)
            queueClipEvent(button, e.event, e.handler);
    // For a clip acting as a button only the queued events run. There are no sounds or button
    // actions to look up.
    if (button.kind != CharacterKind::Button) {
        runQueuedActions();
        return;
    }
    const auto *b = static_cast<const ButtonCharacter *>(button.character);
    if (!b)
        return;
    // Condition bit i plays soundIds[soundForBit[i]]: bit 0 plays sound 1, bit 1 plays sound 0,
    // bits 2 and 3 play sounds 2 and 3. Higher bits never play a sound.
    static const int soundForBit[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; ++i) {
        if ((conditionBits & (1 << i)) && b->soundIds[soundForBit[i]] && onStartSound) {
            if (const Character *s = movieOf(button).character(b->soundIds[soundForBit[i]]);
                s && s->kind == CharacterKind::Sound)
                onStartSound(*static_cast<const SoundCharacter *>(s), SoundInfo{});
        }
    }
    // Button actions run with the button's parent as their clip, or the root for a button with no
    // parent.
    DisplayObject *clip = button.parent ? button.parent : m_root.get();
    for (const ButtonAction &a : b->actions)
        if (a.conditions & conditionBits)
            queueActions(*clip, a.code);
    runQueuedActions();
}

void SwfPlayer::collectKeyActions(DisplayObject &container, int key, int &budget)
{
    for (auto &[depth, child] : container.children) {
        if (--budget < 0)
            return;
        DisplayObject &o = *child;
        if (o.kind == CharacterKind::Button && o.character) {
            // The condition's bits 9 to 15 hold the key a button action waits for.
            const auto *b = static_cast<const ButtonCharacter *>(o.character);
            for (const ButtonAction &a : b->actions)
                if (((a.conditions >> 9) & 0x7f) == key)
                    queueActions(o.parent ? *o.parent : *m_root, a.code);
        } else if (o.kind == CharacterKind::Sprite) {
            collectKeyActions(o, key, budget);
        }
    }
}

bool SwfPlayer::keyPress(int key)
{
    // Only keys 1 to 127 fit in the seven condition bits, so anything else returns false without
    // looking.
    if (key < 1 || key > 0x7f)
        return false;
    // Input handlers start each event with a full work budget of its own, the same as advance does
    // for a tick.
    m_work = limits::maxWorkPerTick;
    // The display list holds at most maxInstances objects; the walk stops there.
    int budget = limits::maxInstances;
    collectKeyActions(*m_root, key, budget);
    // Returns false only when no button waits for the key, so callers can tell whether the press
    // was used.
    if (m_queue.empty())
        return false;
    runQueuedActions();
    return true;
}

bool SwfPlayer::mouseMove(const QPointF &p)
{
    m_work = limits::maxWorkPerTick;
    auto hit = buttonAt(p);
    auto hover = m_hover.lock();
    auto pressed = m_pressed.lock();
    bool changed = false;
    // While a button is held down, only that button changes state: 2 when the mouse is back over
    // it and 0 when it has left. The change fires DragOver (0x0020) or DragOut (0x0010) once per
    // crossing.
    if (pressed) {
        const int state = hit == pressed ? 2 : 0;
        if (pressed->buttonState != state) {
            setButtonState(*pressed, state, nestingOf(*pressed));
            fireButton(*pressed, state == 2 ? 0x0020 : 0x0010);
            changed = true;
        }
        // During a press, hover follows only the pressed button, so other buttons get no roll
        // events until release.
        m_hover = hit == pressed ? hit : nullptr;
        return changed;
    }
    // Without a press, moving between buttons fires RollOut on the old one before RollOver on the
    // new one.
    if (hit != hover) {
        if (hover) {
            setButtonState(*hover, 0, nestingOf(*hover));
            fireButton(*hover, 0x0002);
        }
        if (hit) {
            setButtonState(*hit, 1, nestingOf(*hit));
            fireButton(*hit, 0x0001);
        }
        m_hover = hit;
        changed = true;
    }
    return changed;
}

bool SwfPlayer::mousePress(const QPointF &p)
{
    m_work = limits::maxWorkPerTick;
    // mouseMove runs first so the hover state matches the press point before the press is given to
    // whatever is under it.
    bool changed = mouseMove(p);
    auto hover = m_hover.lock();
    if (!hover)
        return changed;
    m_pressed = hover;
    setButtonState(*hover, 2, nestingOf(*hover));
    fireButton(*hover, 0x0004);
    return true;
}

bool SwfPlayer::mouseRelease(const QPointF &p)
{
    m_work = limits::maxWorkPerTick;
    auto pressed = m_pressed.lock();
    // The press is cleared before any events fire, so handlers run from here already see no button
    // held.
    m_pressed.reset();
    if (!pressed)
        return mouseMove(p);
    auto hit = buttonAt(p);
    if (hit == pressed) {
        setButtonState(*pressed, 1, nestingOf(*pressed));
        fireButton(*pressed, 0x0008);
        m_hover = pressed;
    } else {
        setButtonState(*pressed, 0, nestingOf(*pressed));
        fireButton(*pressed, 0x0040);
        m_hover.reset();
        mouseMove(p);
    }
    return true;
}

// The key a button's key-press condition names for one of the movie's key codes.
static int buttonKeyOf(int keyCode)
{
    switch (keyCode) {
    case 37:
        return 1;
    case 39:
        return 2;
    case 36:
        return 3;
    case 35:
        return 4;
    case 45:
        return 5;
    case 46:
        return 6;
    case 8:
        return 8;
    case 13:
        return 13;
    case 38:
        return 14;
    case 40:
        return 15;
    case 33:
        return 16;
    case 34:
        return 17;
    case 9:
        return 18;
    case 27:
        return 19;
    default:
        return 0;
    }
}

void SwfPlayer::handleInput(const SwfInputEvent &event)
{
    // Positions come in pixels and are turned into twips, so (10, 5) becomes (200, 100).
    const QPointF twips = event.pos * 20;
    m_work = limits::maxWorkPerTick;
    // One budget is shared by the walks of a single event.
    int budget = limits::maxInstances;
    switch (event.type) {
    case SwfInputEvent::MouseMove:
        // Each mouse branch stores the position first, so drag updates and script handlers read
        // the new point.
        m_mouse = twips;
        updateDrag();
        m_avm->startTick();
        m_avm->broadcast(QStringLiteral("Mouse"), QStringLiteral("onMouseMove"));
        queueClipEventEverywhere(*m_root, ClipAction::MouseMove, "onMouseMove", budget);
        runQueuedActions();
        mouseMove(twips);
        break;
    case SwfInputEvent::MouseDown: {
        m_mouse = twips;
        // The mouse button is kept in m_keysDown under code 1, beside the keyboard codes.
        m_keysDown.insert(1);
        // A click on an input field gives it the keyboard.
        int hitBudget = limits::maxInstances;
        // Focus goes only to an input text field under the click. A click anywhere else removes
        // focus from any field.
        DisplayObject *under = objectAt(*m_root, QTransform(), twips, nullptr, hitBudget);
        setFocus(under && under->textField && under->textField->input ? under : nullptr);
        m_avm->startTick();
        m_avm->broadcast(QStringLiteral("Mouse"), QStringLiteral("onMouseDown"));
        queueClipEventEverywhere(*m_root, ClipAction::MouseDown, "onMouseDown", budget);
        // Broadcast listeners and clip handlers for the mouse run before the button press events.
        runQueuedActions();
        mousePress(twips);
        break;
    }
    case SwfInputEvent::MouseUp:
        m_mouse = twips;
        m_keysDown.remove(1);
        m_avm->startTick();
        m_avm->broadcast(QStringLiteral("Mouse"), QStringLiteral("onMouseUp"));
        queueClipEventEverywhere(*m_root, ClipAction::MouseUp, "onMouseUp", budget);
        runQueuedActions();
        mouseRelease(twips);
        break;
    case SwfInputEvent::KeyDown: {
        if (event.keyCode <= 0)
            break;
        m_keysDown.insert(event.keyCode);
        m_lastKeyCode = event.keyCode;
        const int c = event.keyCode;
        // m_lastKeyAscii takes the typed character when one came with the key. Otherwise only
        // codes 13, 9, 27, 8 and 32 are taken as their own value, and every other key gives 0.
        m_lastKeyAscii = !event.character.isNull() ? event.character.unicode()
                         : (c == 13 || c == 9 || c == 27 || c == 8 || c == 32) ? c
                                                                               : 0;
        m_avm->startTick();
        m_avm->broadcast(QStringLiteral("Key"), QStringLiteral("onKeyDown"));
        queueClipEventEverywhere(*m_root, ClipAction::KeyDown, "onKeyDown", budget);
        runQueuedActions();
        // Only deletion and enter go to the focused field from key-down; printable characters
        // arrive through TextInput.
        if (DisplayObject *field = focusedText(); field && (c == 8 || c == 46 || c == 13))
            typeInto(*field, c, QChar());
        if (const int key = buttonKeyOf(c))
            keyPress(key);
        else if (c == 32)
            keyPress(32);
        break;
    }
    case SwfInputEvent::KeyUp:
        m_keysDown.remove(event.keyCode);
        m_lastKeyCode = event.keyCode;
        m_avm->startTick();
        m_avm->broadcast(QStringLiteral("Key"), QStringLiteral("onKeyUp"));
        queueClipEventEverywhere(*m_root, ClipAction::KeyUp, "onKeyUp", budget);
        runQueuedActions();
        break;
    case SwfInputEvent::TextInput: {
        const int c = event.character.unicode();
        // Characters below 32 are not typed into fields, and only codes 33 to 126 are also offered
        // to button key conditions.
        if (DisplayObject *field = focusedText(); field && c >= 32)
            typeInto(*field, 0, event.character);
        if (c > 32 && c < 127)
            keyPress(c);
        break;
    }
    }
}

void SwfPlayer::setFocus(DisplayObject *field)
{
    // Focus is held weakly, so a removed field loses it without further work.
    m_focus = field ? field->weak_from_this() : std::weak_ptr<DisplayObject>();
}

void SwfPlayer::typeInto(DisplayObject &field, int keyCode, QChar character)
{
    TextFieldState &t = *field.textField;
    QString text = t.text;
    // Codes 8 and 46 both remove the last character, not one at a cursor. An empty text stays
    // empty.
    if (keyCode == 8 || keyCode == 46) {
        if (!text.isEmpty())
            text.chop(1);
    } else if (keyCode == 13) {
        // Enter adds a carriage return only in a multiline field; in a one-line field it changes
        // nothing and no handler is called.
        if (!t.multiline)
            return;
        text += QLatin1Char('\r');
    } else if (!character.isNull()) {
        // A maxChars of 0 or less means no per-field limit. The maxTypedText limit holds for every
        // field.
        if (t.maxChars > 0 && text.size() >= t.maxChars)
            return;
        if (text.size() >= limits::maxTypedText)
            return;
        text += character;
    }
    t.text = text;
    // The bound variable is updated before onChanged runs, so the handler reads the new value
    // there too.
    textChanged(field);
    m_avm->startTick();
    m_avm->callHandler(field, QStringLiteral("onChanged"), {m_avm->displayValue(&field)});
    m_avm->endTick();
}

void SwfPlayer::textChanged(DisplayObject &field)
{
    // A field bound to a variable keeps the variable equal to what it shows.
    const TextFieldState &t = *field.textField;
    if (t.variable.isEmpty() || !field.parent)
        return;
    DisplayObject *owner = field.parent;
    QString name = t.variable;
    // The name is split at the last colon or dot, whichever comes later. "a.b:c" splits at the
    // colon, giving target "a.b" and variable "c".
    const qsizetype split =
        std::max(name.lastIndexOf(QLatin1Char(':')), name.lastIndexOf(QLatin1Char('.')));
    if (split >= 0) {
        // A target that cannot be resolved leaves owner null, and then no variable is set.
        owner = m_avm->resolveTarget(owner, name.left(split));
        name = name.mid(split + 1);
    }
    if (owner)
        m_avm->scriptOf(*owner)->properties.insert(name, Avm1Value::fromString(t.text));
}

void SwfPlayer::queueHandler(DisplayObject &target, const QString &handler)
{
    if (m_queue.size() < size_t(limits::maxActionsPerTick))
        m_queue.push_back({target.weak_from_this(), {}, handler});
}

void SwfPlayer::queueClipEvent(DisplayObject &clip, quint32 event, const char *handler)
{
    // Clip actions run for any event they list. The named handler is queued only for objects that
    // already have a script object, and only when a name is given.
    for (const ClipAction &a : clip.clipActions)
        if (a.events & event)
            queueActions(clip, a.code);
    if (handler && clip.script)
        queueHandler(clip, QLatin1String(handler));
}

void SwfPlayer::collectClips(DisplayObject &container,
                             std::vector<std::shared_ptr<DisplayObject>> &out, int &budget) const
{
    for (auto &[depth, child] : container.children) {
        if (--budget < 0)
            return;
        // Collects sprites, buttons and text fields in depth order, each parent before its
        // children. Only sprites are looked into, so a button's inner objects are never gathered.
        if (child->kind == CharacterKind::Sprite || child->kind == CharacterKind::Button ||
            child->textField) {
            out.push_back(child);
            if (child->kind == CharacterKind::Sprite)
                collectClips(*child, out, budget);
        }
    }
}

void SwfPlayer::queueClipEventEverywhere(DisplayObject &container, quint32 event,
                                         const char *handler, int &budget)
{
    // The container comes first in the list, so the reverse walk below gives it the event last,
    // after everything inside it.
    std::vector<std::shared_ptr<DisplayObject>> clips{container.shared_from_this()};
    collectClips(container, clips, budget);
    // The most recently placed clips hear the event first.
    for (auto it = clips.rbegin(); it != clips.rend(); ++it)
        if (!(*it)->textField || event == ClipAction::EnterFrame)
            queueClipEvent(**it, event, (*it)->textField ? nullptr : handler);
}

bool SwfPlayer::isInteractiveClip(const DisplayObject &o) const
{
    // A clip with enabled false never counts as interactive, whatever handlers it has.
    if (!o.enabled)
        return false;
    constexpr quint32 mouseEvents =
        ClipAction::Press | ClipAction::Release | ClipAction::ReleaseOutside |
        ClipAction::RollOver | ClipAction::RollOut | ClipAction::DragOut | ClipAction::DragOver;
    for (const ClipAction &a : o.clipActions)
        if (a.events & mouseEvents)
            return true;
    if (!o.script)
        return false;
    for (const char *name : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut",
                             "onDragOver", "onDragOut"}) {
        // Each handler name is read through the engine, so a handler inherited from the clip's
        // prototype also counts.
        const Avm1Value v = m_avm->get(Avm1Value::fromObject(o.script), QLatin1String(name));
        if (v.isObject() && v.object->isFunction)
            return true;
    }
    return false;
}

bool SwfPlayer::hitContent(const DisplayObject &o, const QTransform &t, const QPointF &p,
                           int &budget) const
{
    // The budget is shared by the whole recursive test. An invisible object, and everything inside
    // it, never hits.
    if (--budget < 0 || !o.visible)
        return false;
    bool invertible = false;
    // The point is mapped into the object's local space once. Children are mapped again from the
    // stage point with their own combined transform.
    const QPointF local = t.inverted(&invertible).map(p);
    if (!invertible)
        return false;
    // A text field is hit anywhere inside its bounds rectangle, not only where text is drawn.
    if (o.textField)
        return o.textField->bounds.contains(local);
    if (o.kind != CharacterKind::Sprite && o.kind != CharacterKind::Button)
        return o.character && hitCharacter(movieOf(o), o.character, local, 1, budget);
    for (const auto &[depth, child] : o.children) {
        // Masks are skipped, so they never make their parent hit.
        if (child->clipDepth)
            continue;
        if (hitContent(*child, child->matrix.toTransform() * t, p, budget))
            return true;
    }
    return false;
}

// Adds each object's rectangle, mapped by t, into out, then recurses into the children. Unlike
// hitContent, it counts invisible objects and masks too.
void SwfPlayer::boundsOfContent(const DisplayObject &o, const QTransform &t, QRectF &out,
                                int &budget) const
{
    if (--budget < 0)
        return;
    QRectF local;
    if (o.textField) {
        local = o.textField->bounds;
    } else if (o.character) {
        switch (o.character->kind) {
        case CharacterKind::Shape:
            local = static_cast<const ShapeCharacter *>(o.character)->bounds;
            break;
        case CharacterKind::MorphShape:
            local = static_cast<const MorphShapeCharacter *>(o.character)->startBounds;
            break;
        case CharacterKind::Text: {
            const auto *text = static_cast<const TextCharacter *>(o.character);
            local = text->matrix.toTransform().mapRect(text->bounds);
            break;
        }
        default:
            break;
        }
    }
    // Objects with no size of their own, such as empty clips, leave the union untouched instead of
    // pulling it toward the origin.
    if (!local.isNull()) {
        const QRectF mapped = t.mapRect(local);
        out = out.isNull() ? mapped : out.united(mapped);
    }
    for (const auto &[depth, child] : o.children)
        boundsOfContent(*child, child->matrix.toTransform() * t, out, budget);
}

QRectF SwfPlayer::boundsIn(const DisplayObject &object, const DisplayObject *space) const
{
    QTransform t = worldTransform(object);
    // With a space given, the result is in that object's coordinates. With null it is in stage
    // coordinates.
    if (space)
        t = t * worldTransform(*space).inverted();
    QRectF out;
    int budget = limits::maxInstances;
    boundsOfContent(object, t, out, budget);
    return out;
}

bool SwfPlayer::hitTest(const DisplayObject &object, const QPointF &stagePoint, bool shape) const
{
    // With shape false only the bounding rectangle counts, so points in its empty corners still
    // hit.
    if (!shape)
        return boundsIn(object, nullptr).contains(stagePoint);
    int budget = limits::maxInstances;
    return hitContent(object, worldTransform(object), stagePoint, budget);
}

DisplayObject *SwfPlayer::objectAt(DisplayObject &container, const QTransform &t, const QPointF &p,
                                   const DisplayObject *skip, int &budget) const
{
    for (auto it = container.children.rbegin(); it != container.children.rend(); ++it) {
        DisplayObject &o = *it->second;
        // The skipped object is passed over before the budget is spent, so the dragged clip never
        // hides what lies under it.
        if (&o == skip || !o.visible || o.clipDepth || --budget < 0)
            continue;
        const QTransform ot = o.matrix.toTransform() * t;
        // A sprite returns the deepest object found inside it. A sprite with no hit passes the
        // search on to lower depths.
        if (o.kind == CharacterKind::Sprite) {
            if (DisplayObject *hit = objectAt(o, ot, p, skip, budget))
                return hit;
            continue;
        }
        int hitBudget = 10000;
        if (hitContent(o, ot, p, hitBudget))
            return o.textField || o.kind == CharacterKind::Button ? &o : &container;
    }
    return nullptr;
}

DisplayObject *SwfPlayer::dropTarget() const
{
    auto dragged = m_drag.lock();
    // Between drags, the answer is the target recorded by the last stopDrag, held weakly so a
    // removed target reads as null.
    if (!dragged)
        return m_lastDrop.lock().get();
    int budget = limits::maxInstances;
    DisplayObject *hit = objectAt(*m_root, QTransform(), m_mouse, dragged.get(), budget);
    // The root counts as no target.
    return hit == m_root.get() ? nullptr : hit;
}

void SwfPlayer::startDrag(DisplayObject &object, bool lockCenter, const QRectF &pixelBounds)
{
    // The root cannot be dragged.
    if (&object == m_root.get())
        return;
    m_drag = object.weak_from_this();
    m_dragLockCenter = lockCenter;
    m_dragBounds = pixelBounds.normalized();
    const QTransform parent = object.parent ? worldTransform(*object.parent) : QTransform();
    // The offset is measured in the parent's space between the object's position and the mouse, so
    // dragging without lockCenter keeps the grab point under the mouse instead of jumping.
    const QPointF mouse = parent.inverted().map(m_mouse);
    m_dragOffset = QPointF(object.matrix.tx, object.matrix.ty) - mouse;
    updateDrag();
}

void SwfPlayer::stopDrag()
{
    if (auto dragged = m_drag.lock()) {
        int budget = limits::maxInstances;
        DisplayObject *hit = objectAt(*m_root, QTransform(), m_mouse, dragged.get(), budget);
        // The object under the mouse at release is kept for dropTarget, again ignoring the dragged
        // object and treating the root as none.
        m_lastDrop =
            hit && hit != m_root.get() ? hit->weak_from_this() : std::weak_ptr<DisplayObject>();
    }
    m_drag.reset();
}

void SwfPlayer::updateDrag()
{
    auto dragged = m_drag.lock();
    if (!dragged)
        return;
    const QTransform parent = dragged->parent ? worldTransform(*dragged->parent) : QTransform();
    // The mouse is mapped into the parent's space because the matrix's tx and ty are in that
    // space.
    QPointF p = parent.inverted().map(m_mouse);
    if (!m_dragLockCenter)
        p += m_dragOffset;
    // Bounds come in pixels and are scaled to twips before clamping: a left bound of 10 stops the
    // object at 200.
    if (!m_dragBounds.isNull()) {
        p.setX(std::clamp(p.x(), m_dragBounds.left() * 20, m_dragBounds.right() * 20));
        p.setY(std::clamp(p.y(), m_dragBounds.top() * 20, m_dragBounds.bottom() * 20));
    }
    // Positions are rounded to whole twips.
    dragged->matrix.tx = std::round(p.x());
    dragged->matrix.ty = std::round(p.y());
}

std::shared_ptr<DisplayObject> SwfPlayer::createEmptyClip(DisplayObject &parent,
                                                          const QString &name, int depth)
{
    // Only clips can hold a new empty clip, and each one spends the same work as instantiate.
    if (m_instances >= limits::maxInstances || !parent.isClip() || m_work <= 0)
        return nullptr;
    m_work -= limits::workPerInstance;
    removeDepth(parent, depth);
    // Every empty clip shares this one static timeline of a single empty frame, so it has a frame
    // 0 but never advances.
    static const Timeline empty = [] {
        Timeline t;
        t.frames.resize(1);
        return t;
    }();
    auto o = std::make_shared<DisplayObject>();
    ++m_instances;
    o->kind = CharacterKind::Sprite;
    o->timeline = &empty;
    o->parent = &parent;
    o->depth = depth;
    o->name = name;
    // Marking the clip scripted keeps rebuildTo from removing it when its parent's timeline jumps.
    o->scripted = true;
    o->bornTick = m_tick;
    parent.children[depth] = o;
    return o;
}

std::shared_ptr<DisplayObject> SwfPlayer::duplicateClip(DisplayObject &clip, const QString &name,
                                                        int depth)
{
    // The root and non-clip objects cannot be duplicated, since the copy needs a parent to live
    // in.
    DisplayObject *parent = clip.parent;
    if (!parent || !clip.isClip())
        return nullptr;
    const int nesting = nestingOf(*parent) + 1;
    std::shared_ptr<DisplayObject> o;
    if (clip.character) {
        // The depth is cleared before instantiate, so a refused copy still empties it.
        removeDepth(*parent, depth);
        o = instantiate(movieOf(*parent), clip.character->id, nesting);
    } else {
        // A clip with no character is copied as an empty clip. createEmptyClip has already cleared
        // the depth and linked the clip in, and the lines below set the same fields again.
        o = createEmptyClip(*parent, name, depth);
    }
    if (!o)
        return nullptr;
    o->depth = depth;
    o->parent = parent;
    o->name = name;
    o->scripted = true;
    o->matrix = clip.matrix;
    o->cxform = clip.cxform;
    o->visible = clip.visible;
    // The copy takes the clip's actions, placement, colour and visibility, but none of its
    // children, script variables or current frame.
    o->clipActions = clip.clipActions;
    parent->children[depth] = o;
    // The drawing is copied, not shared, so drawing on the duplicate leaves the source as it was.
    if (clip.drawing) {
        o->drawing = std::make_shared<SwfDrawing>(*clip.drawing);
        drawingChanged(*o);
    }
    queueClipEvent(*o, ClipAction::Initialize, nullptr);
    if (clip.character)
        initInstance(*o, nesting);
    // Load is queued with no handler name, so only clip actions hear the duplicate's load, unlike
    // attachMovie.
    queueClipEvent(*o, ClipAction::Load, nullptr);
    return o;
}

std::shared_ptr<DisplayObject> SwfPlayer::attachMovie(DisplayObject &parent,
                                                      const QString &exportName,
                                                      const QString &name, int depth)
{
    if (!parent.isClip())
        return nullptr;
    const Movie &movie = movieOf(parent);
    // The export name is looked up exactly first. Only when that fails is a case-insensitive match
    // tried, and the first one found in the map's order is used.
    quint16 id = movie.exports.value(exportName);
    if (!id)
        for (auto it = movie.exports.begin(); it != movie.exports.end() && !id; ++it)
            if (it.key().compare(exportName, Qt::CaseInsensitive) == 0)
                id = it.value();
    const Character *c = id ? movie.character(id) : nullptr;
    // Only sprites and buttons can be attached. Anything else, or an unknown name, leaves the
    // depth untouched.
    if (!c || (c->kind != CharacterKind::Sprite && c->kind != CharacterKind::Button))
        return nullptr;
    const int nesting = nestingOf(parent) + 1;
    // The depth is cleared before instantiate, so a refused attach still removes what was there.
    removeDepth(parent, depth);
    auto o = instantiate(movie, id, nesting);
    if (!o)
        return nullptr;
    o->depth = depth;
    o->parent = &parent;
    o->name = name;
    o->scripted = true;
    parent.children[depth] = o;
    // The registered class is applied before initInstance runs frame 0, so code on the first frame
    // already sees it.
    m_avm->applyRegisteredClass(*o, exportName);
    initInstance(*o, nesting);
    queueClipEvent(*o, ClipAction::Load, "onLoad");
    return o;
}

void SwfPlayer::swapDepths(DisplayObject &object, int depth)
{
    DisplayObject *parent = object.parent;
    if (!parent || depth == object.depth)
        return;
    auto self = parent->children.find(object.depth);
    // The object must sit in its parent's map at its own depth. A stale object is left as it is.
    if (self == parent->children.end() || self->second.get() != &object)
        return;
    std::shared_ptr<DisplayObject> me = self->second;
    parent->children.erase(self);
    auto other = parent->children.find(depth);
    if (other != parent->children.end()) {
        // An object at the target depth moves to the vacated depth. Swapping 5 with 9 puts the
        // other object at 5. Both are marked scripted, so timeline jumps keep them.
        std::shared_ptr<DisplayObject> them = other->second;
        them->depth = object.depth;
        them->scripted = true;
        parent->children.erase(other);
        parent->children[them->depth] = them;
    }
    me->depth = depth;
    me->scripted = true;
    parent->children[depth] = me;
}

QString SwfPlayer::resolveLocalFile(const QString &url) const
{
    // An empty folder means nothing can be loaded.
    if (m_movieFolder.isEmpty() || url.isEmpty())
        return {};
    QString path = url;
    if (path.startsWith(QLatin1String("file://")))
        return {};
    // Only relative paths with forward slashes are accepted. Addresses with a scheme, absolute
    // paths, backslashes and NUL characters are refused.
    if (path.contains(QLatin1String("://")) || path.startsWith(QLatin1Char('/')) ||
        path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char('\0')))
        return {};
    // A query part is dropped before the file is looked up: "sub/a.txt?x=1" looks for "sub/a.txt".
    path = path.section(QLatin1Char('?'), 0, 0);
    const QDir folder(m_movieFolder);
    const QString folderPath = QFileInfo(m_movieFolder).canonicalFilePath();
    const QFileInfo file(folder.filePath(path));
    const QString canonical = file.canonicalFilePath();
    // Only a file that really lies inside the movie's folder (no "..", no link out of it).
    if (canonical.isEmpty() || folderPath.isEmpty() ||
        !canonical.startsWith(folderPath + QLatin1Char('/')) || !file.isFile())
        return {};
    return canonical;
}

void SwfPlayer::loadVariables(DisplayObject &clip, const QString &url)
{
    const QString path = resolveLocalFile(url);
    // At most 64 loads wait at a time. Further requests, and requests whose path does not resolve,
    // are dropped without notice.
    if (path.isEmpty() || m_loads.size() >= 64)
        return;
    m_loads.push_back({clip.weak_from_this(), path, false, {}});
}

void SwfPlayer::runPendingLoads()
{
    std::vector<PendingLoad> loads;
    // Loads are taken out before running, so any load a load causes waits for the next tick.
    loads.swap(m_loads);
    for (const PendingLoad &load : loads) {
        auto clip = load.clip.lock();
        if (!clip)
            continue;
        if (load.movie) {
            replaceWithMovie(*clip, load.path);
            // Variables after a "?" in the address are the loaded movie's own.
            auto script = m_avm->scriptOf(*clip);
            // Query values are set as given, while values read from a variables file are trimmed.
            for (const auto &[name, value] : decodeUrlVariables(load.query))
                m_avm->set(Avm1Value::fromObject(script), name, Avm1Value::fromString(value));
            continue;
        }
        QFile file(load.path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only the first maxLoadedBytes bytes of the file are read.
        const QString text = QString::fromUtf8(file.read(limits::maxLoadedBytes));
        auto script = m_avm->scriptOf(*clip);
        for (const auto &[name, value] : decodeUrlVariables(text))
            m_avm->set(Avm1Value::fromObject(script), name, Avm1Value::fromString(value.trimmed()));
        // onData is queued only after all variables are set, and only when the file opened.
        queueClipEvent(*clip, ClipAction::Data, "onData");
    }
}

void SwfPlayer::loadMovie(DisplayObject &clip, const QString &url)
{
    // An empty address unloads the clip now instead of loading.
    if (url.isEmpty()) {
        unloadMovie(clip);
        return;
    }
    // The movie arrives at the start of the next frame, as a file from the network would.
    const QString path = resolveLocalFile(url);
    // The root and objects that are not clips cannot have a movie loaded into them.
    if (path.isEmpty() || m_loads.size() >= 64 || &clip == m_root.get() || !clip.isClip())
        return;
    // The text after the first "?" is kept as the query: "a.swf?x=1" keeps "x=1".
    m_loads.push_back({clip.weak_from_this(), path, true, url.section(QLatin1Char('?'), 1)});
}

qint64 SwfPlayer::loadMovieNow(DisplayObject &clip, const QString &url)
{
    const QString path = resolveLocalFile(url);
    // -1 means the path or the clip was refused. replaceWithMovie returns 0 when no movie could be
    // had, or the movie's byte size.
    if (path.isEmpty() || &clip == m_root.get() || !clip.isClip())
        return -1;
    return replaceWithMovie(clip, path);
}

qint64 SwfPlayer::replaceWithMovie(DisplayObject &clip, const QString &path)
{
    std::shared_ptr<const Movie> movie;
    // Movies are kept by resolved path, so loading the same file again reuses the parsed movie
    // instead of reading it once more.
    if (auto it = m_loadedMovies.find(path); it != m_loadedMovies.end()) {
        movie = it->second;
    } else {
        QFile file(path);
        // Files larger than maxMovieBytes are not read at all. A parse failure leaves movie null.
        if (file.size() <= limits::maxMovieBytes && file.open(QIODevice::ReadOnly))
            movie = SwfParser::parse(file.readAll()).movie;
        // Movies no clip plays any more are let go of before another is kept.
        std::erase_if(m_loadedMovies, [](const auto &kv) { return kv.second.use_count() == 1; });
        // When the cache is still full after that, the new movie is dropped too and the clip is
        // left empty.
        if (int(m_loadedMovies.size()) >= limits::maxLoadedMovies)
            movie.reset();
        if (movie)
            m_loadedMovies[path] = movie;
    }
    // The old content is released whether or not the new movie loaded.
    for (auto &[depth, child] : clip.children)
        releaseInstance(*child);
    clip.children.clear();
    // The clip's variables go; references to it stay good.
    if (clip.script) {
        clip.script->properties.clear();
        // After the properties are cleared the MovieClip prototype is put back, so the clip still
        // has its methods.
        if (auto proto = m_avm->prototypeOf(QStringLiteral("MovieClip")))
            m_avm->defineHidden(clip.script, QStringLiteral("__proto__"),
                                Avm1Value::fromObject(proto));
    }
    clip.drawing.reset();
    clip.drawnShape.reset();
    clip.currentFrame = 0;
    // bornTick is reset so advanceClip does not step the new movie past frame 0 in the tick it
    // arrived.
    clip.bornTick = m_tick;
    clip.loadedMovie = movie;
    if (!movie) {
        // What is no movie leaves the clip empty.
        clip.timeline = nullptr;
        clip.playing = false;
        return 0;
    }
    clip.timeline = &movie->timeline;
    clip.playing = true;
    // The loaded movie's init actions are queued ahead of its frame 0, the same order begin uses
    // for the main movie.
    for (const QByteArray &code : movie->initActions)
        queueActions(clip, code);
    executeFrame(clip, 0, true, nestingOf(clip));
    return movie->byteSize;
}

void SwfPlayer::loadMovieNum(int level, const QString &url)
{
    Q_UNUSED(level);
    Q_UNUSED(url);
}

void SwfPlayer::unloadMovie(DisplayObject &clip)
{
    // The root cannot be unloaded.
    if (&clip == m_root.get())
        return;
    // A movie still on its way into the clip does not arrive.
    std::erase_if(m_loads,
                  [&](const PendingLoad &l) { return l.movie && l.clip.lock().get() == &clip; });
    for (auto &[depth, child] : clip.children)
        releaseInstance(*child);
    clip.children.clear();
    clip.playing = false;
    // The clip itself hears onUnload, unlike its children, which are released at once without
    // events.
    queueClipEvent(clip, ClipAction::Unload, "onUnload");
    // A clip that had a movie loaded loses its timeline. A clip playing its own character keeps
    // its timeline but stays stopped and empty.
    if (clip.loadedMovie) {
        clip.timeline = nullptr;
        clip.loadedMovie.reset();
    }
}

void SwfPlayer::callFrame(DisplayObject &clip, const QString &frame)
{
    if (!clip.timeline)
        return;
    bool isNumber = false;
    // A numeric name counts from 1: "1" gives frame index 0.
    int index = frame.toInt(&isNumber) - 1;
    if (!isNumber) {
        index = -1;
        // Labels match without regard to case. With more than one match the last in the map's
        // order wins, because the loop does not stop.
        for (auto it = clip.timeline->labels.begin(); it != clip.timeline->labels.end(); ++it)
            if (it.key().compare(frame, Qt::CaseInsensitive) == 0)
                index = it.value();
    }
    if (index < 0 || index >= int(clip.timeline->frames.size()))
        return;
    // Only the frame's actions run, and they run at once instead of through the queue. The display
    // list and currentFrame stay as they are.
    for (const FrameCommand &c : clip.timeline->frames[size_t(index)])
        if (c.type == CommandType::Action)
            m_avm->run(c.data, clip.shared_from_this());
}

SwfDrawing &SwfPlayer::drawing(DisplayObject &clip)
{
    // The drawing is made on first use and kept until the clip is cleared.
    if (!clip.drawing)
        clip.drawing = std::make_shared<SwfDrawing>();
    return *clip.drawing;
}

void SwfPlayer::drawingChanged(DisplayObject &clip)
{
    if (!clip.drawing)
        return;
    // The drawing lives in a shape object at drawingDepth among the clip's children, made on first
    // change and reused after.
    auto it = clip.children.find(DisplayObject::drawingDepth);
    std::shared_ptr<DisplayObject> holder;
    if (it != clip.children.end()) {
        holder = it->second;
    } else {
        // At the instance limit no holder is made, and the drawing stays unseen.
        if (m_instances >= limits::maxInstances)
            return;
        holder = std::make_shared<DisplayObject>();
        ++m_instances;
        holder->kind = CharacterKind::Shape;
        holder->parent = &clip;
        holder->depth = DisplayObject::drawingDepth;
        holder->scripted = true;
        holder->bornTick = m_tick;
        clip.children[DisplayObject::drawingDepth] = holder;
    }
    // The holder's character points into clip.drawnShape, so the clip owns the shape the holder
    // shows.
    clip.drawnShape = clip.drawing->shape();
    holder->character = clip.drawnShape.get();
}

void SwfPlayer::applyTextFormat(DisplayObject &field,
                                const std::function<Avm1Value(const QString &)> &get)
{
    if (!field.textField)
        return;
    TextFieldState &t = *field.textField;
    // A format field counts as given only when its value is neither null nor undefined. Fields
    // left out keep their present value.
    auto has = [&](const char *name, Avm1Value *v) {
        *v = get(QLatin1String(name));
        return !v->isNullish();
    };
    Avm1Value v;
    if (has("font", &v))
        t.fontName = v.toString();
    // Sizes, leading and margins come in points or pixels and are stored in twips, so a size of 12
    // becomes 240.
    if (has("size", &v))
        t.size = v.toNumber() * 20;
    if (has("color", &v)) {
        const quint32 n = quint32(v.toInt());
        // The colour number packs red, green and blue into its low three bytes: 0x123456 gives red
        // 0x12, green 0x34 and blue 0x56.
        t.textColor = QColor((n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff);
    }
    if (has("bold", &v))
        t.bold = v.toBool(8);
    if (has("italic", &v))
        t.italic = v.toBool(8);
    if (has("align", &v)) {
        const QString a = v.toString();
        // "right" gives 1, "center" gives 2, and any other text gives 0.
        t.align = a == QLatin1String("right") ? 1 : a == QLatin1String("center") ? 2 : 0;
    }
    if (has("leading", &v))
        t.leading = v.toNumber() * 20;
    if (has("leftMargin", &v))
        t.leftMargin = v.toNumber() * 20;
    if (has("rightMargin", &v))
        t.rightMargin = v.toNumber() * 20;
}

void SwfPlayer::startExportedSound(const QString &exportName)
{
    // Only the main movie's exports are searched, so sounds exported by a loaded movie are not
    // found here.
    const quint16 id = m_movie->exports.value(exportName);
    const Character *c = id ? m_movie->character(id) : nullptr;
    if (c && c->kind == CharacterKind::Sound && onStartSound)
        onStartSound(*static_cast<const SoundCharacter *>(c), SoundInfo{});
}

} // namespace velunar::swf
