// Option parsing shared by the kvgen commands that place recordings (backup, disk).
#pragma once

#include "RecordingWriter.h"

#include <QDateTime>
#include <string>

// Help lines for the content options, spliced into a command's --help text.
#define KVGEN_RECORDING_OPTIONS_HELP                                                                    \
    "  --payload filler|h264             recording content (default filler)\n"                          \
    "  --fps N                           frames per second (default 10)\n"                                \
    "  --gop N                           frames per key frame (default: fps, one key frame a second)\n"   \
    "  --frame-bytes N                   filler payload of a frame (key frames four times as much;\n"     \
    "                                    default: the writer's, width x height / 16)\n"                   \
    "  --size WxH                        picture size (default 160x120)\n"

namespace kvgen {

// A whole decimal int; nothing else on the text.
bool parseInt(const std::string& text, int* out);
// Local time as "YYYYMMDDhhmmss".
bool parseTime14(const std::string& text, QDateTime* out);
std::string time14(const QDateTime& time);

// The defaults of recordings inside trees and images: small and fast to write.
RecordingParams smallRecordingDefaults();

// The content options: --payload filler|h264, --fps N, --gop N, --frame-bytes N, --size WxH.
// Returns 1 when the option is one of them and its value is good, 0 when it is none of them,
// -1 when its value is bad. A --gop marks *gopGiven.
int parseRecordingOption(const std::string& option, const std::string& value, RecordingParams* params,
                         bool* gopGiven);


} // namespace kvgen
