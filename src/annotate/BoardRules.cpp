/*
 * Maps the board's tools to their property pages, and each page to the settings fields its
 * controls edit, through the Pages table of member pointers. The other functions read that table.
 * shadowsFromSettings and writeShadows move each page's shadow text in and out of ShadowParams,
 * and toolTemplate fills the template a new object starts from. pageOfTemplate finds the page
 * again from a template through pageOfObject. Wherever a page number is taken as input, values
 * outside 0..9 are clamped.
 */
#include "annotate/BoardRules.h"

#include "platform/imaging/RoundHalfEven.h"

#include <algorithm>

namespace BoardRules {

namespace {

using S = TTextBoardSettings;

// Indexed by page number, and entry 0 is all null. minimumWeight is 0 only on the pages whose
// object has a fill (text, filled rectangle, filled ellipse), where a weight of 0 turns the
// outline off. The marker and watermark pages have no weight member at all.
const std::array<PageSettings, PageCount> Pages{{
    {},
    {.page = 1, .fillColor = &S::TextBackgroundColor, .borderColor = &S::TextBorderColor, .weight = &S::TextWeight,
     .minimumWeight = 0, .round = &S::TextRoundCorner, .background = &S::TextChkBackground, .spacing = &S::TextSpace,
     .trans = &S::TextTrans, .shadow = &S::TextShadow, .shadowValue = &S::TextShadowValue},
    {.page = 2, .penColor = &S::FreeHandColor, .weight = &S::FreeHandWeight, .trans = &S::FreeHandTrans,
     .shadow = &S::FreeHandShadow, .shadowValue = &S::FreehandShadowValue},
    {.page = 3, .penColor = &S::SLineColor, .weight = &S::SLineWeight, .arrow = &S::SLineArrow,
     .trans = &S::SLineTrans, .shadow = &S::SLineShadow, .shadowValue = &S::SlineShadowValue},
    {.page = 4, .penColor = &S::RectColor, .weight = &S::RectWeight, .round = &S::RectRoundCorner,
     .trans = &S::RectTrans, .shadow = &S::RectShadow, .shadowValue = &S::RectShadowValue},
    {.page = 5, .penColor = &S::Rect2FColor, .fillColor = &S::Rect2BColor, .weight = &S::Rect2Weight,
     .minimumWeight = 0, .round = &S::Rect2RoundCorner, .trans = &S::Rect2Trans, .shadow = &S::Rect2Shadow,
     .shadowValue = &S::Rect2ShadowValue},
    {.page = 6, .penColor = &S::EllipseColor, .weight = &S::EllipseWeight, .trans = &S::EllipseTrans,
     .shadow = &S::EllipseShadow, .shadowValue = &S::EllipseShadowValue},
    {.page = 7, .penColor = &S::Ellipse2FColor, .fillColor = &S::Ellipse2BColor, .weight = &S::Ellipse2Weight,
     .minimumWeight = 0, .trans = &S::Ellipse2Trans, .shadow = &S::Ellipse2Shadow,
     .shadowValue = &S::Ellipse2ShadowValue},
    {.page = 8, .fillColor = &S::MarkerColor, .trans = &S::MarkerTrans, .shadow = &S::MarkerShadow,
     .shadowValue = &S::MarkerShadowValue},
    {.page = 9, .background = &S::WatermarkBackground, .trans = &S::WatermarkTrans, .shadow = &S::WatermarkShadow,
     .shadowValue = &S::WatermarkShadowValue},
}};

} // namespace

int pageOfTool(Tool tool)
{
    // In the order of the Tool enumeration.
    static constexpr int ToolPages[] = {0, 1, 3, 2, 4, 5, 6, 7, 8, 9};
    // Line comes before Polyline in the enumeration but has page 3, so the two entries are
    // swapped: Tool::Line (index 2) gives 3 and Tool::Polyline (index 3) gives 2.
    return ToolPages[std::size_t(tool)];
}

const PageSettings &pageSettings(int page)
{
    // A page below 0 gives the empty page 0, and one above 9 gives the watermark page 9.
    return Pages[std::size_t(std::clamp(page, 0, PageCount - 1))];
}

QString pageCaption(int page)
{
    static const char *const Captions[PageCount] = {
        "就绪", "文本 (提示: 在文本对象上双击可以编辑其内容)", "画笔", "直线", "矩形 (仅边框)", "矩形",
        "椭圆 (仅边框)", "椭圆", "高亮", "水印"};
    return QString::fromUtf8(Captions[std::clamp(page, 0, PageCount - 1)]);
}

std::array<ShadowParams, PageCount> shadowsFromSettings(const TTextBoardSettings &settings)
{
    std::array<ShadowParams, PageCount> shadows{};
    // Starts at 1 because page 0's shadowValue is null and must not be dereferenced; index 0 of
    // the result stays default-constructed.
    for (int page = 1; page < PageCount; ++page)
        shadows[std::size_t(page)] = ParseShadowValue(settings.*(Pages[std::size_t(page)].shadowValue));
    return shadows;
}

void writeShadows(TTextBoardSettings &settings, const std::array<ShadowParams, PageCount> &shadows)
{
    // Each page's ShadowParams is formatted back into that page's own text field; index 0 of the
    // array is ignored.
    for (int page = 1; page < PageCount; ++page)
        settings.*(Pages[std::size_t(page)].shadowValue) = FormatShadowValue(shadows[std::size_t(page)]);
}

int opacityFromSlider(int position)
{
    // Example: position 50 gives 127.5, which rounds half to even to 128; sliderFromOpacity(128)
    // gives 50.2, which rounds back to 50.
    return int(Imaging::roundHalfEven(position / 100.0 * 255));
}

int sliderFromOpacity(int opacity)
{
    return int(Imaging::roundHalfEven(opacity / 255.0 * 100));
}

DrawingObject toolTemplate(Tool tool, DrawingObject current, const TTextBoardSettings &s, const ShadowParams &shadow)
{
    // The select tool changes nothing, not even the shadow or the opacity.
    if (tool == Tool::Select)
        return current;
    const PageSettings &page = Pages[std::size_t(pageOfTool(tool))];
    DrawingObject &t = current;
    // Shared by every tool: the shadow flag and opacity come from the tool's own page and the
    // shadow geometry from the given record. Highlight is cleared so that only the marker case
    // sets it again. Any field a case below does not touch keeps the value `current` had.
    t.Shadow = {s.*page.shadow, double(shadow.Radius), shadow.OffsetX, shadow.OffsetY, shadow.Intensity};
    t.Opacity = opacityFromSlider(s.*page.trans);
    t.Highlight = false;
    const auto roundName = [](bool round) { return round ? QStringLiteral("Round") : QString(); };
    switch (tool) {
    case Tool::Select:
        break;
    case Tool::Text:
        t.Kind = ObjectKind::TextBox;
        t.BorderColor = s.TextBorderColor;
        t.BrushColor = s.TextBackgroundColor;
        t.BrushSolid = s.TextChkBackground;
        t.PenWidth = s.TextWeight;
        t.BorderSolid = s.TextWeight > 0;
        t.Name = roundName(s.TextRoundCorner);
        t.Font = {s.TextFontName, s.TextSize, s.TextBold, s.TextItalic, s.TextUnderline, s.TextColor};
        // 0, 1 and 2 select left, centre and right; any other value, negative ones included, gives
        // justified text.
        t.Align = s.TextAlign == 0   ? TextAlign::Left
                  : s.TextAlign == 1 ? TextAlign::Centre
                  : s.TextAlign == 2 ? TextAlign::Right
                                     : TextAlign::Justify;
        t.LineSpacing = s.TextSpace;
        // A new text box starts at 200 × 80 picture pixels.
        t.Width = 200;
        t.Height = 80;
        break;
    case Tool::Polyline:
        t.Kind = ObjectKind::Polyline;
        t.PenColor = s.FreeHandColor;
        t.PenWidth = s.FreeHandWeight;
        t.PenSolid = true;
        break;
    case Tool::Line:
        t.Kind = ObjectKind::Line;
        t.PenColor = s.SLineColor;
        t.PenWidth = s.SLineWeight;
        t.BrushSolid = true;
        t.BrushColor = s.SLineColor;
        t.End = s.SLineArrow ? LineEnd::Arrow : LineEnd::None;
        break;
    case Tool::Rectangle1:
        t.Kind = ObjectKind::Box;
        t.PenColor = s.RectColor;
        t.PenWidth = s.RectWeight;
        t.PenSolid = true;
        t.BrushSolid = false;
        t.Name = roundName(s.RectRoundCorner);
        break;
    case Tool::Rectangle2:
        t.Kind = ObjectKind::Box;
        t.PenColor = s.Rect2FColor;
        t.PenWidth = s.Rect2Weight;
        t.PenSolid = s.Rect2Weight > 0;
        t.BrushColor = s.Rect2BColor;
        t.BrushSolid = true;
        t.Name = roundName(s.Rect2RoundCorner);
        break;
    case Tool::Ellipse1:
        t.Kind = ObjectKind::Ellipse;
        t.PenColor = s.EllipseColor;
        t.PenWidth = s.EllipseWeight;
        t.PenSolid = true;
        t.BrushSolid = false;
        break;
    case Tool::Ellipse2:
        t.Kind = ObjectKind::Ellipse;
        t.PenColor = s.Ellipse2FColor;
        t.PenWidth = s.Ellipse2Weight;
        t.PenSolid = s.Ellipse2Weight > 0;
        t.BrushColor = s.Ellipse2BColor;
        t.BrushSolid = true;
        break;
    case Tool::Marker:
        t.Kind = ObjectKind::Box;
        t.Highlight = true;
        t.BrushColor = s.MarkerColor;
        t.BrushSolid = true;
        t.PenWidth = 3;
        // The marker's outline is fixed at 3 pixels of pure red and does not come from the
        // settings.
        t.PenColor = makeTColor(255, 0, 0);
        t.PenSolid = true;
        break;
    case Tool::Watermark:
        t.Kind = ObjectKind::Picture;
        t.Opacity = opacityFromSlider(s.WatermarkTrans);
        t.BrushSolid = s.WatermarkBackground;
        break;
    }
    return current;
}

int pageOfTemplate(ObjectKind kind, const DrawingObject &templateObject)
{
    // The kind is forced to the put mode's kind while the rest of the template is kept, so for a
    // box or an ellipse the template's flags choose the page. A box with Highlight gives 8,
    // otherwise BrushSolid gives 5 or 4; an ellipse gives 7 or 6.
    DrawingObject probe = templateObject;
    probe.Kind = kind;
    // Highlight is kept only for a box, the one kind whose page depends on it.
    if (kind != ObjectKind::Box)
        probe.Highlight = false;
    return pageOfObject(probe);
}

double fitZoom(QSize picture, QSize view)
{
    // An empty picture or view gives no ratio to take, so the result falls back to 100 %.
    if (picture.isEmpty() || view.isEmpty())
        return 100;
    if (picture.width() <= view.width() && picture.height() <= view.height())
        return 100;
    // Takes the smaller of the two ratios, so both dimensions fit. Example: a 2000 × 1000 picture
    // in an 800 × 600 view gives min(0.6, 0.4) × 100 = 40 %. Here one dimension exceeds the view,
    // so the result stays below 100.
    const double zoom =
        std::min(double(view.height()) / picture.height(), double(view.width()) / picture.width()) * 100;
    return std::min(zoom, 5000.0);
}

} // namespace BoardRules
