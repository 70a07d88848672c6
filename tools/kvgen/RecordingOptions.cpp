/*
 * Turns command-line text into RecordingParams and local times; parseRecordingOption() handles one
 * option and value per call, so a command can try it first and treat 0 as "not mine".
 */
#include "RecordingOptions.h"

#include <QString>
#include <QStringList>

namespace kvgen {

bool parseInt(const std::string& text, int* out)
{
    bool ok = false;
    *out = QString::fromStdString(text).toInt(&ok);
    return ok;
}

bool parseTime14(const std::string& text, QDateTime* out)
{
    *out = QDateTime::fromString(QString::fromStdString(text), QStringLiteral("yyyyMMddHHmmss"));
    // *out is assigned even on failure, so use it only after true. A date such as 20240230 has the
    // right length but is not valid.
    return text.size() == 14 && out->isValid();
}

std::string time14(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
}

RecordingParams smallRecordingDefaults()
{
    RecordingParams params;
    params.width = 160;
    params.height = 120;
    params.fps = 10;
    params.gop = 10;
    params.filler = true;
    return params;
}

int parseRecordingOption(const std::string& option, const std::string& value, RecordingParams* params,
                         bool* gopGiven)
{
    if (option == "--payload") {
        if (value != "filler" && value != "h264")
            return -1;
        params->filler = value == "filler";
    } else if (option == "--fps") {
        int fps = 0;
        if (!parseInt(value, &fps) || fps < 1 || fps > 120)
            return -1;
        params->fps = fps;
    } else if (option == "--gop") {
        // Parses straight into params, as do the frame size and picture size below, so after -1
        // params may hold the rejected number.
        if (!parseInt(value, &params->gop) || params->gop < 1)
            return -1;
        *gopGiven = true;
    } else if (option == "--frame-bytes") {
        if (!parseInt(value, &params->fillerFrameBytes) || params->fillerFrameBytes < 16)
            return -1;
    } else if (option == "--size") {
        // "320x240" splits into 320 and 240; "320" or "1x2x3" fails the count.
        const QStringList wh = QString::fromStdString(value).split('x');
        if (wh.size() != 2 || !parseInt(wh[0].toStdString(), &params->width) ||
            !parseInt(wh[1].toStdString(), &params->height) || params->width < 16 || params->height < 16)
            return -1;
    } else {
        return 0;
    }
    return 1;
}

} // namespace kvgen
