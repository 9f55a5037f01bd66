#pragma once

#include "playerwindow.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace velunar::courseware {
class CoursewareReader;
class CoursewareRun;
} // namespace velunar::courseware

namespace velunar::document {
class Lesson;
}

namespace velunar::player {

// The player's start-up: with exactly three arguments a preview of a project file (path, the
// editor's run temp folder name, the start page); otherwise a packaged courseware that finds its
// configuration inside its own executable file, asks about the screen resolution, and places the
// project and its resources for its mode. The placed files go again when the object goes (after
// the window).
class PlayerStartup {
public:
    explicit PlayerStartup(const PlayerSeams &seams);
    ~PlayerStartup();
    PlayerStartup(const PlayerStartup &) = delete;
    PlayerStartup &operator=(const PlayerStartup &) = delete;

    // arguments: the command line without the program name. nullopt: the player ends (the
    // message has been shown).
    std::optional<PlayerSetup> prepare(const QStringList &arguments, const QString &executablePath);

    // Packaged runs: the mode text and the configuration's resolution text (empty in a preview).
    QString mode() const { return m_mode; }
    QString resolution() const { return m_resolution; }
    // The reader chose Cancel at the resolution question: the player ends normally.
    bool cancelled() const { return m_cancelled; }
    // Removes the files of a packaged run ("a7211_.epm" in mode "1", the run folder with the
    // temporary "item" in modes "2" and "3") and this process's short-path links; harmless
    // when repeated. prepare() first removes what ended runs left behind.
    void cleanUp();

    static QString resolutionQuestion(int width, int height);

    // Packaged modes "2" and "3": the resources not unpacked yet go behind, in page order.
    void unpackBehind(const document::Lesson &lesson);

private:
    std::optional<PlayerSetup> preparePreview(const QStringList &arguments);
    std::optional<PlayerSetup> preparePackaged(const QString &executablePath);
    bool resolutionAccepted();

    PlayerSeams m_seams;
    // Kept while the run lasts: the resources are read from its archive as they are needed.
    std::unique_ptr<courseware::CoursewareReader> m_reader;
    std::unique_ptr<courseware::CoursewareRun> m_run;
    QString m_mode;
    QString m_resolution;
    bool m_cancelled = false;
};

} // namespace velunar::player
