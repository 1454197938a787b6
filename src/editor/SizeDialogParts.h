#pragma once

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class NumberEdit;
class QComboBox;
class QDialog;
class QLabel;
class QWidget;

// Controls the three size dialogs share: the width and height boxes with their labels, the
// standard-size list, OK and Cancel, and the check of a box on OK.
namespace SizeDialogParts {

struct Boxes {
    NumberEdit *width = nullptr;
    NumberEdit *height = nullptr;
};

// " 宽度" and "高度" over two boxes with arrows 0..maximum, "x" between them; the left box at x.
Boxes addSizeBoxes(QWidget *dialog, int x, int y, int maximumWidth, int maximumHeight);
// The heading ("调整大小 :", ...) over "(像素)".
void addHeading(QWidget *dialog, const QString &heading, int x, int y);
// The standard-size list, showing its prompt.
QComboBox *addStandardSizes(QWidget *dialog, int x, int y, int width);
// "确定" (default) and "取消" at the bottom right of a client area of the given size.
void addButtons(QDialog *dialog, int clientWidth, int clientHeight, const std::function<void()> &ok);

// The two boxes as whole numbers satisfying `valid`, the width checked first. For the first box
// that fails, "无效的宽度!" or "无效的高度!" is shown through `say`, that box takes the focus and none
// is returned.
std::optional<QSize> checkedSize(
    const Boxes &boxes, bool (*valid)(int), const std::function<void(const QString &)> &say);

inline bool positive(int value)
{
    return value > 0;
}
inline bool notNegative(int value)
{
    return value >= 0;
}

} // namespace SizeDialogParts
