#pragma once

#include <QString>

namespace velunar::editor {

// What the two start-up jobs may read: fixed before they start, never changed afterwards.
struct JobInput {
    QString productId;
    QString version;
    QString programFolder;
};

// Starts the installation job, then the version check, each on its own thread; neither is
// joined or waited for.
void startBackgroundJobs(const JobInput &input);

} // namespace velunar::editor
