// The drawing board's page panel: one page of controls per tool, loaded from the settings and
// from a selected object, and applied to the selected object and the next-object template.
#include "annotate/TTextBoard.h"

#include "annotate/TextBoxEditor.h"
#include "platform/codecs/Codecs.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

using BoardRules::PageSettings;

namespace {

// The swatch keeps its own colour as a dynamic property (the TColor as a quint32), so setSwatch
// and swatchColour need no separate map from button to colour.
const char *const ColourProperty = "swatchColour";

// The fixed 40x22 size leaves room for the 28x12 icon that setSwatch paints; the swatch has no
// colour until setSwatch runs.
QToolButton *makeSwatch(const QString &name)
{
    auto *swatch = new QToolButton;
    swatch->setObjectName(name);
    swatch->setFixedSize(40, 22);
    return swatch;
}

// Stores the colour on the button and paints a 28x12 icon filled with it and outlined in
// QPainter's default pen. The temporary QPainter ends with its statement, so painting is finished
// before the pixmap becomes the icon.
void setSwatch(QToolButton *swatch, TColor colour)
{
    swatch->setProperty(ColourProperty, QVariant::fromValue(quint32(colour)));
    QPixmap pixmap(28, 12);
    pixmap.fill(toQColor(colour));
    QPainter(&pixmap).drawRect(0, 0, 27, 11);
    swatch->setIcon(pixmap);
    swatch->setIconSize(pixmap.size());
}

// Reverses setSwatch: reads the quint32 back from the property and converts it to a TColor.
TColor swatchColour(const QToolButton *swatch)
{
    return TColor(swatch->property(ColourProperty).value<quint32>());
}

QLabel *label(const char *text)
{
    return new QLabel(QString::fromUtf8(text));
}

} // namespace

// Tab index equals page number, the same index m_controls and BoardRules::pageSettings use.
void TTextBoard::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PagePanel"));
    for (int page = 0; page < BoardRules::PageCount; ++page)
        m_pages->addTab(buildPage(page), BoardRules::pageCaption(page));
}

// Page 0 gets only a caption, so m_controls[0] stays all null and the loops over pages start at 1.
// Other pages create only the controls whose PageSettings flag is set. Object names carry the page
// number, so the same kind of control is named distinctly on each page.
QWidget *TTextBoard::buildPage(int number)
{
    auto *widget = new QWidget;
    auto *row = new QHBoxLayout(widget);
    row->setContentsMargins(6, 2, 6, 2);
    if (number == 0) {
        row->addWidget(new QLabel(
            QStringLiteral("此工具可让你在图像上摆放文本、线条、矩形、椭圆形、高亮区和水印")));
        row->addStretch();
        return widget;
    }
    const PageSettings &settings = BoardRules::pageSettings(number);
    PageControls &controls = m_controls[std::size_t(number)];
    const QString suffix = QString::number(number);
    // Every value change goes to controlChanged with the page number; the control pointer tells it
    // which control fired.
    const auto watch = [this, number](QObject *control) { controlChanged(number, control); };
    if (settings.background) {
        controls.background = new QCheckBox(QStringLiteral("背景"));
        controls.background->setObjectName(QStringLiteral("Background") + suffix);
        connect(controls.background, &QCheckBox::toggled, this, [watch, c = controls.background] { watch(c); });
        row->addWidget(controls.background);
    }
    // Takes the PageControls field by reference, so the new swatch lands in m_controls; a click
    // opens pickColour for this page.
    const auto addSwatch = [&](QToolButton *&swatch, const char *caption, const char *name) {
        swatch = makeSwatch(QLatin1String(name) + suffix);
        row->addWidget(label(caption));
        row->addWidget(swatch);
        connect(swatch, &QToolButton::clicked, this, [this, number, s = swatch] { pickColour(number, s); });
    };
    if (settings.borderColor)
        addSwatch(controls.borderColour, "边框:", "BorderColor");
    // The pen swatch is captioned as a border when the page also has a fill colour, and the fill
    // is captioned "填充:" beside another colour. Example: a page with penColor and fillColor shows
    // "边框:" and "填充:"; a page with only fillColor shows "颜色:".
    if (settings.penColor)
        addSwatch(controls.penColour, settings.fillColor ? "边框:" : "颜色:", "PenColor");
    if (settings.fillColor)
        addSwatch(controls.fillColour, settings.penColor || settings.borderColor ? "填充:" : "颜色:", "FillColor");
    if (settings.weight) {
        controls.weight = new QSpinBox;
        controls.weight->setObjectName(QStringLiteral("Weight") + suffix);
        // The lower bound comes from the page's settings; the upper bound is 60 on every page.
        controls.weight->setRange(settings.minimumWeight, 60);
        row->addWidget(label("宽度:"));
        row->addWidget(controls.weight);
        connect(controls.weight, &QSpinBox::valueChanged, this, [watch, c = controls.weight] { watch(c); });
    }
    if (settings.round) {
        controls.round = new QCheckBox(QStringLiteral("圆角"));
        controls.round->setObjectName(QStringLiteral("Round") + suffix);
        row->addWidget(controls.round);
        connect(controls.round, &QCheckBox::toggled, this, [watch, c = controls.round] { watch(c); });
    }
    if (settings.arrow) {
        controls.arrow = new QCheckBox(QStringLiteral("箭头"));
        controls.arrow->setObjectName(QStringLiteral("Arrow") + suffix);
        row->addWidget(controls.arrow);
        connect(controls.arrow, &QCheckBox::toggled, this, [watch, c = controls.arrow] { watch(c); });
    }
    if (settings.spacing) {
        controls.spacing = new QSpinBox;
        controls.spacing->setObjectName(QStringLiteral("Spacing") + suffix);
        controls.spacing->setRange(0, 60);
        row->addWidget(label("行距:"));
        row->addWidget(controls.spacing);
        connect(controls.spacing, &QSpinBox::valueChanged, this, [watch, c = controls.spacing] { watch(c); });
    }
    // The opacity slider and the shadow controls are built on every page from 1 up, which is why
    // loadControls and loadFromObject use them without null checks.
    controls.trans = new QSlider(Qt::Horizontal);
    controls.trans->setObjectName(QStringLiteral("Trans") + suffix);
    controls.trans->setRange(0, 100);
    controls.trans->setFixedWidth(120);
    row->addWidget(label("不透明度:"));
    row->addWidget(controls.trans);
    connect(controls.trans, &QSlider::valueChanged, this, [this, watch, c = controls.trans](int value) {
        c->setToolTip(QString::number(value));
        watch(c);
    });
    controls.shadow = new QCheckBox(QStringLiteral("阴影"));
    controls.shadow->setObjectName(QStringLiteral("Shadow") + suffix);
    row->addWidget(controls.shadow);
    connect(controls.shadow, &QCheckBox::toggled, this, [watch, c = controls.shadow] { watch(c); });
    controls.shadowMore = new QToolButton;
    controls.shadowMore->setObjectName(QStringLiteral("ShadowMore") + suffix);
    controls.shadowMore->setText(QStringLiteral("..."));
    row->addWidget(controls.shadowMore);
    // The "..." button bypasses controlChanged and opens the shadow dialog for this page.
    connect(controls.shadowMore, &QToolButton::clicked, this, [this, number] { editPageShadow(number); });
    row->addStretch();
    return widget;
}

// m_loadingControls makes controlChanged return before touching objects or settings while setValue
// and setChecked emit signals. PageSettings holds pointers to members of TTextBoardSettings, so
// s.*p.x reads this page's own field. The final showTextFrameControls call covers the case where
// the background box already had the loaded state and emitted no toggled signal.
void TTextBoard::loadControls()
{
    m_loadingControls = true;
    const TTextBoardSettings &s = m_settings;
    for (int number = 1; number < BoardRules::PageCount; ++number) {
        const PageSettings &p = BoardRules::pageSettings(number);
        PageControls &c = m_controls[std::size_t(number)];
        if (c.penColour)
            setSwatch(c.penColour, s.*p.penColor);
        if (c.fillColour)
            setSwatch(c.fillColour, s.*p.fillColor);
        if (c.borderColour)
            setSwatch(c.borderColour, s.*p.borderColor);
        if (c.weight)
            c.weight->setValue(s.*p.weight);
        if (c.spacing)
            c.spacing->setValue(s.*p.spacing);
        if (c.round)
            c.round->setChecked(s.*p.round);
        if (c.arrow)
            c.arrow->setChecked(s.*p.arrow);
        if (c.background)
            c.background->setChecked(s.*p.background);
        c.trans->setValue(s.*p.trans);
        c.shadow->setChecked(s.*p.shadow);
    }
    // Shadow parameters are kept per page apart from the controls and rebuilt from the settings
    // here.
    m_shadows = BoardRules::shadowsFromSettings(s);
    m_antiAlias->setChecked(s.AntiAlias);
    m_loadingControls = false;
    showTextFrameControls();
}

// Copies a selected object's properties into both the controls and m_settings: each assignment
// inside a call writes the setting and passes the same value on. Objects of page 0 change nothing.
// The loading flag stops the resulting signals from writing back into the object.
void TTextBoard::loadFromObject(const DrawingObject &object)
{
    const int number = pageOfObject(object);
    if (number == 0)
        return;
    const PageSettings &p = BoardRules::pageSettings(number);
    PageControls &c = m_controls[std::size_t(number)];
    TTextBoardSettings &s = m_settings;
    m_loadingControls = true;
    if (c.penColour)
        setSwatch(c.penColour, s.*p.penColor = object.PenColor);
    if (c.fillColour)
        setSwatch(c.fillColour, s.*p.fillColor = object.BrushColor);
    if (c.borderColour)
        setSwatch(c.borderColour, s.*p.borderColor = object.BorderColor);
    if (c.weight)
        c.weight->setValue(s.*p.weight = object.PenWidth);
    if (c.spacing)
        c.spacing->setValue(s.*p.spacing = object.LineSpacing);
    if (c.round)
        c.round->setChecked(s.*p.round = object.rounded());
    if (c.arrow)
        c.arrow->setChecked(s.*p.arrow = object.End == LineEnd::Arrow);
    if (c.background)
        c.background->setChecked(s.*p.background = object.BrushSolid);
    c.trans->setValue(s.*p.trans = BoardRules::sliderFromOpacity(object.Opacity));
    c.shadow->setChecked(s.*p.shadow = object.Shadow.Enabled);
    // The radius is rounded to an int for the per-page shadow parameters.
    m_shadows[std::size_t(number)] = {object.Shadow.OffsetX, object.Shadow.OffsetY,
                                      int(std::lround(object.Shadow.Radius)), object.Shadow.Intensity};
    m_loadingControls = false;
}

// Null when nothing or more than one object is selected, or when the one selected object belongs
// to another page.
ObjectItem *TTextBoard::selectedOnPage(int page) const
{
    const std::vector<ObjectItem *> selected = m_layer.selectedObjects();
    if (selected.size() != 1 || pageOfObject(selected.front()->object()) != page)
        return nullptr;
    return selected.front();
}

// The selected object is changed on a copy and written back through setObject. With alsoTemplate
// false and an object selected, only that object changes and the template for the next object
// keeps its values.
void TTextBoard::applyToPage(int page, bool alsoTemplate, const std::function<void(DrawingObject &)> &change)
{
    ObjectItem *item = selectedOnPage(page);
    if (item) {
        DrawingObject object = item->object();
        change(object);
        m_layer.setObject(item, object);
    }
    if (alsoTemplate || !item)
        change(m_layer.nextObject());
}

void TTextBoard::showTextFrameControls()
{
    // The frame's controls only mean something while the text box has a background; the
    // layout moves the controls after them to the left while they are hidden.
    const PageControls &c = m_controls[1];
    // Expects page 1 to have background, border colour, weight, round and shadow controls.
    const bool on = c.background->isChecked();
    for (QWidget *widget : std::initializer_list<QWidget *>{c.borderColour, c.weight, c.round, c.shadow, c.shadowMore})
        widget->setVisible(on);
    // Captions are found by their text among the labels of page 1's widget.
    for (QLabel *caption : c.borderColour->parentWidget()->findChildren<QLabel *>())
        if (caption->text() == QStringLiteral("边框:") || caption->text() == QStringLiteral("宽度:"))
            caption->setVisible(on);
}

// The background check comes before the loading check so the frame controls follow the box even
// while loading. On page 1 any in-place text edit is ended before the change is applied.
void TTextBoard::controlChanged(int page, QObject *control)
{
    PageControls &c = m_controls[std::size_t(page)];
    const PageSettings &p = BoardRules::pageSettings(page);
    if (page == 1 && control == c.background)
        showTextFrameControls();
    if (m_loadingControls)
        return;
    if (page == 1)
        m_textEditor->endEditing();
    TTextBoardSettings &s = m_settings;
    if (control == c.weight) {
        const int width = s.*p.weight = c.weight->value();
        // Weight goes to the selected object and the template. A width of 0 turns the pen off on
        // pages 5 and 7 and the border off on page 1; e.g. width 0 on page 1 gives BorderSolid
        // false.
        applyToPage(page, true, [page, width](DrawingObject &o) {
            o.PenWidth = width;
            if (page == 5 || page == 7)
                o.PenSolid = width > 0;
            if (page == 1)
                o.BorderSolid = width > 0;
        });
    } else if (control == c.trans) {
        // The settings keep the slider position; objects keep the opacity converted from it.
        const int opacity = BoardRules::opacityFromSlider(s.*p.trans = c.trans->value());
        applyToPage(page, true, [opacity](DrawingObject &o) { o.Opacity = opacity; });
    } else if (control == c.shadow) {
        const bool on = s.*p.shadow = c.shadow->isChecked();
        // The selected object only has its shadow switched, keeping its offsets and radius; the
        // template's shadow is reset to fixed values, keeping only its intensity.
        if (ObjectItem *item = selectedOnPage(page)) {
            DrawingObject object = item->object();
            object.Shadow.Enabled = on;
            m_layer.setObject(item, object);
        }
        ObjectShadow &next = m_layer.nextObject().Shadow;
        next = {on, 4, 3, 3, next.Intensity};
    } else if (control == c.arrow) {
        const LineEnd end = (s.*p.arrow = c.arrow->isChecked()) ? LineEnd::Arrow : LineEnd::None;
        applyToPage(page, true, [end](DrawingObject &o) { o.End = end; });
    } else if (control == c.round) {
        // Rounding is recorded in the object's Name: "Round" when checked, empty otherwise.
        const QString name = (s.*p.round = c.round->isChecked()) ? QStringLiteral("Round") : QString();
        applyToPage(page, false, [name](DrawingObject &o) { o.Name = name; });
    } else if (control == c.spacing) {
        const int spacing = s.*p.spacing = c.spacing->value();
        applyToPage(page, false, [spacing](DrawingObject &o) { o.LineSpacing = spacing; });
    } else if (control == c.background) {
        const bool on = s.*p.background = c.background->isChecked();
        // On page 1 the box sets the brush; on other pages the selected object's Name is used as a
        // file path and the picture is reloaded from it, with the background removed when the box
        // is off. If the file does not exist nothing changes; if reading fails only BrushSolid
        // changes. The template is never changed here.
        if (page == 1) {
            applyToPage(page, false, [on](DrawingObject &o) { o.BrushSolid = on; });
        } else if (ObjectItem *item = selectedOnPage(page)) {
            DrawingObject object = item->object();
            if (QFileInfo::exists(object.Name)) {
                if (Result<LoadedPicture> loaded = Codecs::readFile(object.Name)) {
                    object.Picture = loaded->picture;
                    if (!on)
                        removePictureBackground(object.Picture);
                }
                object.BrushSolid = on;
                m_layer.setObject(item, object);
            }
        }
    }
}

// A missing colour dialog or a cancelled one leaves swatch, settings and objects as they were. The
// swatch is repainted before the colour is applied.
void TTextBoard::pickColour(int page, QToolButton *swatch)
{
    const std::optional<QColor> chosen = chooseColour ? chooseColour(toQColor(swatchColour(swatch))) : std::nullopt;
    if (!chosen)
        return;
    const TColor colour = fromQColor(*chosen);
    setSwatch(swatch, colour);
    PageControls &c = m_controls[std::size_t(page)];
    const PageSettings &p = BoardRules::pageSettings(page);
    if (swatch == c.penColour) {
        m_settings.*p.penColor = colour;
        applyToPage(page, true, [page, colour](DrawingObject &o) {
            o.PenColor = colour;
            // On page 3 the pen colour is also the brush colour.
            if (page == 3)
                o.BrushColor = colour;
        });
    } else if (swatch == c.fillColour) {
        m_settings.*p.fillColor = colour;
        // On page 1 choosing a fill colour fills only when the background box is checked; e.g.
        // with the box unchecked the object gets the colour but BrushSolid false. Other pages
        // always fill.
        const bool textBackground = page != 1 || c.background->isChecked();
        applyToPage(page, false, [colour, textBackground](DrawingObject &o) {
            o.BrushColor = colour;
            o.BrushSolid = textBackground;
        });
    } else if (swatch == c.borderColour) {
        m_settings.*p.borderColor = colour;
        applyToPage(page, false, [colour](DrawingObject &o) { o.BorderColor = colour; });
    }
}

// The dialog starts from this page's stored parameters; cancelling changes nothing. Offsets,
// radius and intensity go to the object and the template, while whether the shadow is on stays as
// the shadow box set it.
void TTextBoard::editPageShadow(int page)
{
    const std::optional<ShadowParams> edited = editShadow ? editShadow(m_shadows[std::size_t(page)]) : std::nullopt;
    if (!edited)
        return;
    m_shadows[std::size_t(page)] = *edited;
    const auto write = [&edited](DrawingObject &o) {
        o.Shadow.OffsetX = edited->OffsetX;
        o.Shadow.OffsetY = edited->OffsetY;
        o.Shadow.Radius = edited->Radius;
        o.Shadow.Intensity = edited->Intensity;
    };
    applyToPage(page, true, write);
}
