#pragma once

#include <QString>

namespace velunar::media {

// Error codes of the command interpreter; 0 means success. They carry the numbers of the
// classic MCI errors of the same meaning so logs read familiar.
enum MciError : int {
    MciOk = 0,
    MciInvalidDeviceId = 257,     // no device open under that alias
    MciUnrecognizedKeyword = 259, // a word the command does not take
    MciUnrecognizedCommand = 261, // an unknown command verb
    MciInvalidDeviceName = 263,   // a device type that does not exist here
    MciCannotLoadDriver = 266,    // media cannot play here at all (GStreamer lacks elements)
    MciBadInteger = 270,          // a number that does not parse
    MciMissingParameter = 273,    // a command without a needed part (e.g. open without a file)
    MciUnsupportedFunction = 274, // the device cannot do this (e.g. a window for a sound)
    MciFileNotFound = 275,
    MciDeviceNotReady = 276, // busy opening another file
    MciDuplicateAlias = 289,
    MciInvalidFile = 296, // the device type does not accept the file, or it cannot be played
    MciNoWindow = 346,    // the device has no window to place
};

// Sends one command string to the media command interpreter. The real sender is
// MciInterpreter; tests put a recorder in its place to check the exact command strings.
class MciSender {
public:
    virtual ~MciSender() = default;
    // Returns 0 on success or an MciError. When reply is not null it receives the reply text,
    // which is empty when the command failed.
    virtual int send(const QString &command, QString *reply) = 0;
};

} // namespace velunar::media
