#pragma once

#include "document/lesson.h"
#include "resourcenames.h"
#include "zipwriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace velunar::courseware {

namespace limits {
// The missing-files message names at most this many files and counts the rest, so a project
// whose files were all moved still gives a message that fits on the screen.
inline constexpr qsizetype maxListedMissingFiles = 20;
} // namespace limits

// The two build options and the auto-open option of the settings file, as packaging reads
// them, and what follows from them.
struct PackagingOptions {
    QString buildOption = QStringLiteral("2"); // "编译选项"
    QString packOption = QStringLiteral("1");  // "是否打包"
    QString autoOpen = QStringLiteral("0");    // "自动打开"

    // Read from the settings file at every call (defaults "2", "1", "0").
    static PackagingOptions fromSettings();
    // The options that give a mode text "1", "2" or "3"; the auto-open option from the file.
    static PackagingOptions forMode(const QString &mode);

    // "3" for 编译选项 "1"; "2" for 是否打包 "0"; "1" otherwise (an unknown 编译选项 counts as
    // "2", an unknown 是否打包 as "1").
    QString modeText() const;
    QString successMessage() const;
    bool opensOutputFolder() const { return autoOpen == QLatin1String("0"); }
};

// The packaging pipeline without any window: makes the new output folder, collects every file
// the project refers to from the document in memory, copies them into the resource folder
// "item" under bare names, rewrites a working copy of the project to those names, packs the
// folder into "item.dat" when the mode asks for it and writes the courseware executable: the
// player program with the configuration inside.
//
// The steps are separate calls so the caller can ask the confirmation question between
// collect() and build(), and run build() on a worker thread: build() touches nothing but the
// packager's own data and the file system, and reports through the handlers from the thread it
// runs on. Files and blocks go through in streams; nothing large is held in memory.
class Packager {
public:
    enum class Icon { None, Information, Error };
    struct Message {
        QString text;
        Icon icon = Icon::None;
    };

    // The resource categories, in the order they are collected, made and copied.
    enum Category { Pictures, Videos, Music, Animations, Documents, CategoryCount };
    static QString categoryFolder(Category category); // "图片", "视频", ...

    // What the editor carries: the player program (image, padding byte, trailer) and the
    // built-in backgrounds 1…12 (JPEG; empty for other numbers).
    struct Carried {
        QByteArrayView playerProgram;
        std::function<QByteArray(int n)> background;
    };

    Packager(const PackagingOptions &options, const Carried &carried, const QSize &screen);

    // Status texts ("正在复制资源文件..." and so on) and progress (value within 0…maximum).
    void setStatusHandler(std::function<void(const QString &)> handler);
    void setProgressHandler(std::function<void(qint64 value, qint64 maximum)> handler);

    // The output folder proposed for a folder the author picked: chosen + "data" when nothing
    // of that name exists, else the first of data001, data002, … that names nothing; with a
    // trailing "/".
    static QString proposeOutputFolder(const QString &chosenFolder);
    static QString confirmationQuestion();
    static QString confirmationTitle();

    // Takes the output folder text (a "/" is appended unless it ends with one) and creates
    // the folder, which must be new. False with message() set when the text is empty or the
    // folder cannot be made (it exists already, its parent is missing, ...).
    bool createOutputFolder(const QString &outputText);
    // Collects the file lists from the lesson and rewrites a working copy. projectPath gives
    // the project file's name. False with message() set when no lesson is loaded or it has no
    // pages, or when the project's name cannot name the executable.
    bool collect(const document::Lesson &lesson, const QString &projectPath);
    // The collected files that do not exist, each once, in the order found (built-in
    // backgrounds are never missing).
    QStringList missingFiles() const;
    // "以下文件不存在：" with those files, one a line; and the question whether to go on
    // without them, which the packaging window asks after it.
    static QString missingFilesMessage(const QStringList &missing);
    static QString missingFilesQuestion();
    // The author answered No to a question: nothing is packaged.
    void cancel();
    // Copies, writes the configuration, the archive (modes "2" and "3") and the courseware
    // executable, and removes what the mode does not keep. message() holds the success text or
    // the failure message afterwards.
    //
    // Every file is stored once under one name in its category folder: two different files of
    // one name get distinct names ("pic.jpg", "pic(2).jpg"), files with the same name and the
    // same bytes share one, and the packaged project names each reference's stored file.
    //
    // A run that fails or is cancelled after the output folder was made removes that folder
    // with everything in it, so it leaves nothing behind and the same folder can be used again.
    bool build();

    // Everything in one go (the command-line tool): `goOnWithoutMissing` is asked with the
    // missing-files message when files are missing (none: go on), `confirm` answers the
    // confirmation question.
    bool run(const QString &outputText, const document::Lesson &lesson, const QString &projectPath,
             const std::function<bool()> &confirm,
             const std::function<bool(const QString &message)> &goOnWithoutMissing = {});

    // Opens the output folder with the desktop's file manager (the path as one argument).
    bool openOutputFolder() const;

    Message message() const { return m_message; }
    QString outputFolder() const { return m_output; }
    QString modeText() const { return m_options.modeText(); }
    // The courseware executable: the project file name with every ".epm" replaced by the
    // platform's executable suffix (case-sensitive).
    QString executableName() const;
    // Why the executable cannot take that name, empty when it can: the name would be empty, or
    // it would overwrite the resource folder (mode "1") or the resource archive (mode "2").
    QString executableNameProblem() const;
    QString projectFileName() const { return m_projectFileName; }
    const QStringList &collected(Category category) const { return m_lists[category]; }
    const document::Lesson &workingCopy() const { return m_workingCopy; }

private:
    bool fail(const QString &text, Icon icon);
    void status(const QString &text);
    void progress(qint64 value, qint64 maximum);
    // A reporter for a long step: percent of `total`, handed on only when it changes.
    std::function<void(qint64)> percentOf(qint64 total);

    // A reference to files in the working copy: a page's background, a component's file or a
    // list of attached resources; rewritten to the stored names once they are known.
    struct Reference {
        enum class Place { Background, Component, ResourceList };
        int page = 0; // the page's number
        Place place = Place::Background;
        QString name; // the component's or the list's name
        Category category = Pictures;
        QStringList entries;
    };

    void collectPage(const document::LessonPage &page);
    void add(Category category, const QString &entry);
    void refer(Reference reference);
    void writeReference(const Reference &reference);
    QString packagedName(Category category, const QString &entry) const;
    bool makeResourceFolders();
    bool copyResources();
    bool buildPackage();
    void discardOutput();
    bool writeArchive();
    bool writeExecutable(const QByteArray &project);

    PackagingOptions m_options;
    Carried m_carried;
    QSize m_screen;
    std::function<void(const QString &)> m_status;
    std::function<void(qint64, qint64)> m_progress;

    QString m_output; // ends with "/"
    QString m_projectFileName;
    document::Lesson m_workingCopy;
    std::array<QStringList, CategoryCount> m_lists;
    QList<Reference> m_references;
    std::array<ResourceNames, CategoryCount> m_names;
    // Packed modes: the archive's entries that are read from the author's files.
    QList<ZipWriter::File> m_archiveFiles;
    bool m_outputMade = false; // the output folder was made by this run
    Message m_message;
};

} // namespace velunar::courseware
