/*
 * Builds a modal shadow dialog whose four editors start from a ShadowParams; the caller runs it
 * and, once it is accepted, reads the values back through shadow(). The offsets range from −30 to
 * 30, the blur from 0 to 30 and the darkness from 0 to 100. The darkness slider and spin box
 * mirror each other through two value-changed connections. OK accepts and Cancel rejects. The
 * dialog gets a fixed client size and is centred on the editor's monitor.
 */
#include "annotate/TShadowSettings.h"

#include "common/DialogPlacement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// The value is set after the range, so QSpinBox clamps it into that range; for example, an offset
// of 45 shows as 30.
QSpinBox *numberBox(int minimum, int maximum, int value, const char *name)
{
    auto *box = new QSpinBox;
    box->setRange(minimum, maximum);
    box->setValue(value);
    box->setObjectName(QLatin1String(name));
    return box;
}

} // namespace

TShadowSettings::TShadowSettings(const ShadowParams &shadow, QWidget *editor, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("阴影"));
    HDValue = numberBox(-30, 30, shadow.OffsetX, "HDValue");
    VDValue = numberBox(-30, 30, shadow.OffsetY, "VDValue");
    BValue = numberBox(0, 30, shadow.Radius, "BValue");
    IntensityEdit = numberBox(0, 100, shadow.Intensity, "IntensityEdit");
    IntensitySlider = new QSlider(Qt::Horizontal);
    IntensitySlider->setObjectName(QStringLiteral("IntensitySlider"));
    IntensitySlider->setRange(0, 100);
    IntensitySlider->setValue(shadow.Intensity);
    connect(IntensitySlider, &QSlider::valueChanged, this, [this](int value) {
        // The equality checks end the mirroring. Setting the spin box fires its own valueChanged,
        // and that handler sees the slider already holds the value, so it goes no further.
        if (IntensityEdit->value() != value)
            IntensityEdit->setValue(value);
    });
    connect(IntensityEdit, &QSpinBox::valueChanged, this, [this](int value) {
        if (IntensitySlider->value() != value)
            IntensitySlider->setValue(value);
    });

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("水平深度 :")), 0, 0);
    grid->addWidget(HDValue, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("垂直深度 :")), 1, 0);
    grid->addWidget(VDValue, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("模糊 :")), 2, 0);
    grid->addWidget(BValue, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("暗度 :")), 3, 0);
    auto *darkness = new QHBoxLayout;
    darkness->addWidget(IntensitySlider, 1);
    darkness->addWidget(IntensityEdit);
    grid->addLayout(darkness, 3, 1);

    auto *ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("BntOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("BntCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);

    SetDialogClientSize(this, 254, 200);
    CentreOnEditorMonitor(this, editor);
}

ShadowParams TShadowSettings::shadow() const
{
    // Darkness is read from the slider, which the connections keep equal to the spin box.
    return {HDValue->value(), VDValue->value(), BValue->value(), IntensitySlider->value()};
}
