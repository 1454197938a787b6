/*
 * Turns the caption settings into drawing styles and runs a capture's two caption steps.
 * AskCaptionText shows the text dialog and writes back any settings edited there. ApplyCaptionBar
 * then adds the bar with the returned text, and nullopt from the first step means no bar. Because
 * the settings are written back, the caller's settings after AskCaptionText are the ones the bar
 * is drawn with.
 */
#include "effects/CaptionSteps.h"

#include "effects/CaptionInfo.h"
#include "effects/TMyMultilineInput.h"
#include "settings/TProgramSettings.h"

QFont captionFont(const CaptionFontChoice &choice, int dpi)
{
    QFont font(choice.name);
    // The point size becomes pixels at the given dpi, so the caption looks as it did on screen.
    font.setPixelSize(pointsToPixels(choice.size, dpi));
    font.setBold(choice.styles.contains(fsBold));
    font.setItalic(choice.styles.contains(fsItalic));
    font.setUnderline(choice.styles.contains(fsUnderline));
    font.setStrikeOut(choice.styles.contains(fsStrikeOut));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString fontDescription(const CaptionFontChoice &choice)
{
    // Example: Arial, size 12, bold gives " Arial , 12 , 粗体", with its leading blank.
    QString text = QStringLiteral(" %1 , %2").arg(choice.name).arg(choice.size);
    if (choice.styles.contains(fsBold))
        text += QStringLiteral(" , 粗体");
    if (choice.styles.contains(fsItalic))
        text += QStringLiteral(" , 斜体");
    if (choice.styles.contains(fsUnderline))
        text += QStringLiteral(" , 下划线");
    if (choice.styles.contains(fsStrikeOut))
        text += QStringLiteral(" , 删除线");
    return text;
}

CaptionBarStyle captionBarStyle(const TProgramSettings &settings, int dpi)
{
    CaptionBarStyle style;
    style.align = settings.CaptionAlign;
    style.fontColor = toQColor(settings.CaptionFontColor).rgb();
    style.font = captionFont({settings.CaptionFontName, settings.CaptionFontSize, settings.CaptionFontStyle}, dpi);
    style.bottom = settings.CaptionBottom;
    style.borderSize = settings.CaptionBorderSize;
    style.backColor = toQColor(settings.CaptionBKColor).rgb();
    style.borderColor = toQColor(settings.CaptionBorderColor).rgb();
    style.infoFont = infoLineFont(dpi);
    return style;
}

std::optional<QString> AskCaptionText(TProgramSettings &settings, bool ownTaskbarButton, bool forced,
                                      QWidget *anchor, const std::function<void(QWidget *)> &bringToFront)
{
    // The dialog is shown only when captions are on or the caption is forced.
    if (!settings.UseCaption && !forced)
        return std::nullopt;
    // Without a parent the dialog is a top-level window of its own, with its taskbar entry.
    QWidget *parent = ownTaskbarButton ? nullptr : anchor;
    TMyMultilineInput dialog(settings, anchor, parent);
    dialog.bringToFront = bringToFront;
    dialog.exec();
    // The caption settings changed through "选项" stay, whether or not a caption was added.
    settings = dialog.editedSettings();
    if (!dialog.accepted())
        return std::nullopt;
    return dialog.text();
}

void ApplyCaptionBar(Picture &bitmap, bool forced, const TProgramSettings &settings,
                     const std::optional<QString> &caption)
{
    // This overload fills in the current time and the screen's logical dpi; the other takes both,
    // so fixed values can be passed.
    ApplyCaptionBar(bitmap, forced, settings, caption, QDateTime::currentDateTime(), screenLogicalDpi());
}

void ApplyCaptionBar(Picture &bitmap, bool forced, const TProgramSettings &settings,
                     const std::optional<QString> &caption, const QDateTime &now, int dpi)
{
    // nullopt means no caption was asked for or it was cancelled. An empty string still adds a bar
    // when the information line has text.
    if ((!settings.UseCaption && !forced) || !caption)
        return;
    // The picture is converted to 24-bit before the bar is added.
    bitmap.setTo24Bit();
    AddCaptionBar(bitmap, captionInfoLine(settings, now), *caption, captionBarStyle(settings, dpi));
}
