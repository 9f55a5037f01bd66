#pragma once

#include <QByteArray>
#include <QDir>

namespace swftest {

// The movie of one sample folder under fixtures/swf: its test.swf, or the movie of the shared
// conformance suite its "movie" file names. Empty, with *missing set, when the shared suite is
// not beside the source tree; empty without it when the file cannot be read.
QByteArray sampleMovie(const QDir &folder, bool *missing = nullptr);

} // namespace swftest
