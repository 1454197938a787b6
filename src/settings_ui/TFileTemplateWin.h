#pragma once

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TProgramSettings;

// "文件名称模版列表": edits the saved file-name templates (TemplateList) that the settings window
// offers in its template list. OK hands back the list in the order shown for the opener to store;
// Cancel keeps the stored list, though Modified still tells the opener that the list was touched.
class TFileTemplateWin : public QDialog {
    Q_OBJECT
public:
    // `anchor` is the window whose monitor it centres on.
    TFileTemplateWin(const TProgramSettings &settings, const QWidget *anchor, QWidget *parent = nullptr);

    // The list was changed (whether or not OK stored it).
    bool Modified() const { return m_modified; }
    // The new TemplateList after OK on a changed list; nothing otherwise.
    const std::optional<QString> &storedTemplateList() const { return m_storedList; }

    // The text input box of "添加" and "编辑": caption, prompt, initial text; nothing when
    // cancelled. A QInputDialog unless replaced.
    std::function<std::optional<QString>(const QString &caption, const QString &prompt, const QString &text)>
        askText;

    QTreeWidget *list() const { return m_list; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *removeButton() const { return m_remove; }
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    // The items in list order.
    QStringList items() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void UpdateButtons();
    void BntAddClick();
    void BntEditClick();
    void BntRemoveClick();
    void moveSelected(int offset);
    void BntOKClick();
    int selectedRow() const;
    void selectRow(int row);

    const QString m_templateList;
    std::optional<QString> m_storedList;
    const QWidget *m_anchor;
    bool m_modified = false;
    bool m_shown = false;

    QTreeWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_remove;
    QToolButton *m_up;
    QToolButton *m_down;
    QPushButton *m_ok;
    QPushButton *m_cancel;
};
