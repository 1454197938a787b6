#pragma once

#include "annotate/DrawingObject.h"
#include "annotate/TTextBoardSettings.h"

#include <QSize>
#include <QString>

#include <array>

// The drawing board's rules that need no window: which settings each page edits, the template
// each tool sets up, the page to show, and the fit zoom.
namespace BoardRules {

enum class Tool { Select, Text, Line, Polyline, Rectangle1, Rectangle2, Ellipse1, Ellipse2, Marker, Watermark };
inline constexpr int PageCount = 10;

// The settings a page's controls show; a null member means the page has no such control.
struct PageSettings {
    int page = 0;
    TColor TTextBoardSettings::*penColor = nullptr;
    TColor TTextBoardSettings::*fillColor = nullptr;
    TColor TTextBoardSettings::*borderColor = nullptr;
    int TTextBoardSettings::*weight = nullptr;
    int minimumWeight = 1;
    bool TTextBoardSettings::*round = nullptr;
    bool TTextBoardSettings::*arrow = nullptr;
    bool TTextBoardSettings::*background = nullptr;
    int TTextBoardSettings::*spacing = nullptr;
    int TTextBoardSettings::*trans = nullptr;
    bool TTextBoardSettings::*shadow = nullptr;
    QString TTextBoardSettings::*shadowValue = nullptr;
};
// The page a tool's button shows: 0 for select, 1..9 for the others.
int pageOfTool(Tool tool);

// Pages 1..9 (index 0 is the "就绪" page, which has no controls).
const PageSettings &pageSettings(int page);

// The page caption of pages 0..9.
QString pageCaption(int page);

// The shadow records of pages 1..9 parsed from the settings (index 0 unused), and back.
std::array<ShadowParams, PageCount> shadowsFromSettings(const TTextBoardSettings &settings);
void writeShadows(TTextBoardSettings &settings, const std::array<ShadowParams, PageCount> &shadows);

// Opacity from a slider position 0..100 and back, both rounded.
int opacityFromSlider(int position);
int sliderFromOpacity(int opacity);

// The template after choosing `tool`: `current` with the fields the tool sets from its page's
// settings and shadow record. The watermark's picture fields are set by the board itself.
DrawingObject toolTemplate(Tool tool, DrawingObject current, const TTextBoardSettings &settings,
                           const ShadowParams &shadow);

// The page of a put mode's tool: the text, pen, line and watermark pages, and for boxes and
// ellipses the page the template's highlight and brush select.
int pageOfTemplate(ObjectKind kind, const DrawingObject &templateObject);

// "适合": 100 % when the picture fits the view, else the larger zoom that shows it whole, at
// most 5000 %.
double fitZoom(QSize picture, QSize view);

} // namespace BoardRules
