#pragma once

#include "platform/codecs/Exif.h"
#include "viewer/ViewerRules.h"

#include <QFrame>
#include <QList>

class QLabel;
class QTableWidget;

// The viewer's information panel: the group "文件信息" with the file's rows and, under it, the
// page "EXIF" with the camera data in a two-column table.
class ViewerInfoPanel : public QFrame {
    Q_OBJECT
public:
    explicit ViewerInfoPanel(QWidget *parent);

    void fill(const QList<ViewerRules::InfoRow> &fileRows, const QList<ExifRow> &exifRows);
    // The value shown in a row of the file group or the EXIF table; empty when there is none.
    QString fileValue(int row) const;
    QString exifValue(int row) const;
    QTableWidget *exifTable() const { return m_exif; }

private:
    QList<QLabel *> m_fileLabels;
    QList<QLabel *> m_fileValues;
    QTableWidget *m_exif = nullptr;
};
