/*
 * Installs the program's custom mouse cursors from XPM files in the "panel" Qt resource, one entry
 * per cursor-table number with its hot spot. The resource is registered on the first call only,
 * and a cursor whose file is missing or does not load clears that number in CursorTable.
 */
#include "app/CustomCursors.h"

#include "common/CursorTable.h"

#include <QBitmap>
#include <QFile>
#include <QPixmap>

// Q_INIT_RESOURCE must be called from a function outside any namespace, which is why it sits in
// this static helper.
static void initPanelResources()
{
    // The resources live in a static library, so they are registered by hand.
    Q_INIT_RESOURCE(panel);
}

const std::vector<CustomCursorEntry> &customCursorEntries()
{
    // Built once on first use; two numbers share one resource with the same hot spot. Hot spots
    // are pixel offsets within the picture, such as (1, 30) for the pen tip.
    static const std::vector<CustomCursorEntry> entries = {
        {CursorTable::OpenHand, QStringLiteral("crMyOpenHand"), 15, 15},
        {CursorTable::Magnifier, QStringLiteral("crMyManifier"), 11, 11},
        {CursorTable::Magnifier2, QStringLiteral("crMyManifier"), 11, 11},
        {CursorTable::Zoom, QStringLiteral("crMyZoom"), 11, 11},
        {CursorTable::Spot, QStringLiteral("crMySpot"), 15, 15},
        {CursorTable::HourGlass, QStringLiteral("crMyHourGlass"), 15, 15},
        {CursorTable::FreeHand, QStringLiteral("crMyFreeHand"), 8, 8},
        {CursorTable::Swallow, QStringLiteral("crMySwallow"), 2, 29},
        {CursorTable::Pen, QStringLiteral("crMyPen"), 1, 30},
        {CursorTable::Cross, QStringLiteral("crMyCross"), 15, 15},
        {CursorTable::CloseHand, QStringLiteral("crMyCloseHand"), 15, 15},
    };
    return entries;
}

void LoadCustomCursors()
{
    // Guards the registration so that calling LoadCustomCursors again only reloads the cursors.
    static bool resourcesReady = false;
    if (!resourcesReady) {
        initPanelResources();
        resourcesReady = true;
    }
    for (const CustomCursorEntry &entry : customCursorEntries()) {
        const QString path = QStringLiteral(":/cursors/") + entry.resource;
        QPixmap picture;
        if (QFile::exists(path))
            picture.load(path, "XPM");
        // An existing file that fails to parse as XPM also leaves a null pixmap and clears the
        // entry.
        if (picture.isNull())
            CursorTable::set(entry.number, std::nullopt);
        else
            CursorTable::set(entry.number, QCursor(picture, entry.hotX, entry.hotY));
    }
}
