/*
 * Creates the widgets the size dialogs share, at fixed pixel positions, each parented to the
 * dialog so that it is deleted with it. On OK, checkedSize validates the Boxes that addSizeBoxes
 * returned.
 */
#include "editor/SizeDialogParts.h"

#include "common/NumberEdit.h"
#include "editor/SizeRules.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SizeDialogParts {

Boxes addSizeBoxes(QWidget *dialog, int x, int y, int maximumWidth, int maximumHeight)
{
    auto *widthLabel = new QLabel(QStringLiteral(" 宽度"), dialog);
    // The labels sit 20 pixels above the boxes. The width box spans x..x+74, the "x" fills the
    // next 18 pixels, and the height box starts at x+92, under its label.
    widthLabel->setGeometry(x, y, 70, 18);
    auto *heightLabel = new QLabel(QStringLiteral("高度"), dialog);
    heightLabel->setGeometry(x + 92, y, 70, 18);
    Boxes boxes;
    boxes.width = new NumberEdit(0, maximumWidth, 0, dialog);
    boxes.width->setObjectName(QStringLiteral("EditWidth"));
    boxes.width->setGeometry(x, y + 20, 74, 24);
    auto *times = new QLabel(QStringLiteral("x"), dialog);
    times->setAlignment(Qt::AlignCenter);
    times->setGeometry(x + 74, y + 20, 18, 24);
    boxes.height = new NumberEdit(0, maximumHeight, 0, dialog);
    boxes.height->setObjectName(QStringLiteral("EditHeight"));
    boxes.height->setGeometry(x + 92, y + 20, 74, 24);
    return boxes;
}

void addHeading(QWidget *dialog, const QString &heading, int x, int y)
{
    auto *label = new QLabel(heading, dialog);
    label->setGeometry(x, y, 100, 18);
    auto *pixels = new QLabel(QStringLiteral("(像素)"), dialog);
    pixels->setGeometry(x, y + 20, 100, 18);
}

QComboBox *addStandardSizes(QWidget *dialog, int x, int y, int width)
{
    auto *list = new QComboBox(dialog);
    list->setObjectName(QStringLiteral("StandardSizes"));
    list->addItem(SizeRules::standardSizePrompt());
    list->addItems(SizeRules::standardSizeEntries());
    // The prompt is item 0, so standard entry i is item i+1.
    list->setCurrentIndex(0);
    list->setGeometry(x, y, width, 24);
    return list;
}

void addButtons(QDialog *dialog, int clientWidth, int clientHeight, const std::function<void()> &ok)
{
    auto *okButton = new QPushButton(QStringLiteral("确定"), dialog);
    okButton->setObjectName(QStringLiteral("BntOK"));
    okButton->setDefault(true);
    okButton->setAutoDefault(true);
    // Both buttons are 80 wide and sit 10 pixels from the bottom and right edges, with 8 pixels
    // between them. OK only calls `ok`, which decides whether to accept, while Cancel rejects
    // directly.
    okButton->setGeometry(clientWidth - 178, clientHeight - 36, 80, 26);
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("BntCancel"));
    cancel->setAutoDefault(false);
    cancel->setGeometry(clientWidth - 90, clientHeight - 36, 80, 26);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

std::optional<QSize> checkedSize(
    const Boxes &boxes, bool (*valid)(int), const std::function<void(const QString &)> &say)
{
    const struct {
        NumberEdit *box;
        QString message;
    } checks[]
        = {{boxes.width, QStringLiteral("无效的宽度!")}, {boxes.height, QStringLiteral("无效的高度!")}};
    int numbers[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The text goes through wholeNumber, so signs and "$" hex are accepted before `valid`
        // runs. The loop stops at the first failure, so the height is left unchecked when the
        // width fails.
        const std::optional<int> number = SizeRules::wholeNumber(checks[i].box->text());
        if (!number || !valid(*number)) {
            say(checks[i].message);
            checks[i].box->setFocus();
            return std::nullopt;
        }
        numbers[i] = *number;
    }
    return QSize(numbers[0], numbers[1]);
}

} // namespace SizeDialogParts
