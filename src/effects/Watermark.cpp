/*
 * Turns a preset position index into a top-left corner and an opacity in tenths into an alpha cap.
 * It loads the watermark file through the codecs, returning an empty picture when the file is
 * absent or unreadable.
 */
#include "effects/Watermark.h"

#include "common/Rounding.h"
#include "effects/Log.h"
#include "platform/codecs/Codecs.h"

#include <QFileInfo>

namespace Watermark {

int normalisedPosition(int position)
{
    return position >= 0 && position <= BottomRight ? position : BottomRight;
}

QPoint presetPosition(int position, QSize canvas, QSize watermark)
{
    // Example: a canvas 801 wide and a watermark 100 wide give 400 − 50 = 350.
    const int centreX = canvas.width() / 2 - watermark.width() / 2;
    const int centreY = canvas.height() / 2 - watermark.height() / 2;
    // A watermark larger than the canvas gives a negative right or bottom.
    const int right = canvas.width() - watermark.width();
    const int bottom = canvas.height() - watermark.height();
    switch (normalisedPosition(position)) {
    case 0:
        return {0, 0};
    case 1:
        return {centreX, 0};
    case 2:
        return {right, 0};
    case 3:
        return {centreX, centreY};
    case 4:
        return {0, bottom};
    case 5:
        return {centreX, bottom};
    default:
        return {right, bottom};
    }
}

int opacityLimit(int opacity)
{
    // Example: opacity 7 gives 1785 / 10.0 = 178.5 before rounding; opacity 10 gives 255.
    return roundToInt(opacity * 255 / 10.0);
}

Picture load(const QString &path)
{
    // A missing path, or one that is not a regular file, returns empty without a warning; only
    // read failures are logged.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    Result<LoadedPicture> loaded = Codecs::readFile(path);
    if (!loaded.ok()) {
        qCWarning(lcEffects, "watermark %ls: %ls", qUtf16Printable(path),
            qUtf16Printable(loaded.error().message));
        return {};
    }
    return std::move(loaded->picture);
}

} // namespace Watermark
