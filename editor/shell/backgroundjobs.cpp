#include "shell/backgroundjobs.h"

#include <thread>

namespace velunar::editor {

namespace {

// Writes the updater, the icon and the updater info next to the editor and makes the desktop
// shortcut. Not part of the editor yet: the thread starts and ends at once.
void runInstallationJob(JobInput) {}

// Fetches the latest version text and hands over to the updater when it differs. Not part of
// the editor yet: the thread starts and ends at once.
void runVersionCheck(JobInput) {}

} // namespace

void startBackgroundJobs(const JobInput &input)
{
    std::thread(runInstallationJob, input).detach();
    std::thread(runVersionCheck, input).detach();
}

} // namespace velunar::editor
